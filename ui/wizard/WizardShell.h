#pragma once
// The frame around the wizard's pages: the page header (title and subtitle
// on white) and the route map beside the pages (the wizard picture and a
// mark per step of the route, not clickable).

#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;

class TWizardHeader : public QWidget {
    Q_OBJECT
public:
    explicit TWizardHeader(QWidget *Parent = nullptr);
    void SetTexts(const QString &Title, const QString &Subtitle);
    QLabel *TitleLabel() const { return FTitle; }
    QLabel *SubtitleLabel() const { return FSubtitle; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QLabel *FTitle;
    QLabel *FSubtitle;
};

class TWizardRouteMap : public QWidget {
    Q_OBJECT
public:
    explicit TWizardRouteMap(QWidget *Parent = nullptr);
    void SetImage(const QImage &Image);
    // Steps of the route and the current one (0-based).
    void SetRoute(int Count, int Current);
    QSize sizeHint() const override { return {168, 400}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QImage FImage;
    int FCount = 0;
    int FCurrent = -1;
};

// The picture the route map shows unless a host gives another.
QImage DefaultWizardImage();
