#pragma once
// The mapping editor's source preview: the character ruler of fixed-width
// columns (8 pixels make one character), the naming of source fields, the
// table model of the preview rows and the four-band header above them
// (mapped targets, field name, column number, width in characters) that
// takes clicks and drops.

#include "QelTypes.h"

#include <QAbstractTableModel>
#include <QHeaderView>

#include <optional>
#include <vector>

// --- ruler over the widths (pixels) of the data columns, column 1 first ---
// The character just after column N (1 for N = 0).
int ColumnEndChar(const std::vector<int> &Widths, int N);
// The first character of column N (1 for N = 1).
int ColumnStartChar(const std::vector<int> &Widths, int N);
// The width that shows the characters Start to End (inclusive), at most the
// widest header section.
int ColumnWidthForChars(int Start, int End);
// Characters shown by a column of Width pixels that starts on a character boundary.
int CharsForColumnWidth(int Width);

// Each field's positions from the widths: StartPos := ColumnStartChar(i + 1),
// EndPos := ColumnEndChar(i + 1) - 1. Fields is sized to the widths, names kept.
void FieldPositionsFromWidths(const std::vector<int> &Widths, TFieldMaps &Fields);
// A fixed-width field resized to Chars characters: its end moves, and every
// later field moves by the same number of characters (gaps kept).
void ResizeFixedField(TFieldMaps &Fields, int Index, int Chars);

// --- names ---
// An empty name becomes "[F<Position>]" (Position 1-based); any other gets a
// "[" in front and a "]" at the end unless it has them already.
QByteArray BracketFieldName(const QByteArray &Name, int Position);
// Names from the first record: upper-cased and bracketed, an empty value
// gives "[F<n>]"; fields beyond the record's values keep their names.
void NamesFromFirstRecord(const TTrValues &First, TFieldMaps &Fields);
// Sizes Fields to Count entries; added entries are named "[F<n>]".
void SizeSourceFields(TFieldMaps &Fields, int Count);

// What a preview of Source reads: its type and file, folder or connection,
// and its table or statement. Equal for settings that show the same columns
// (a file named by another path to it included).
QByteArray PreviewedSource(const TReaderConnection &Source);

// --- colours of the preview cells (RGB) ---
// Row and Column are 0-based over the records and data columns; CurrentRow -1
// for none. No colour: the grid's own.
std::optional<QColor> PreviewCellColor(const TReaderConnection &Source, int Row, int Column, int CurrentRow);

// The preview rows under the four header bands.
class TSourceGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { BandCount = 4, BandRole = Qt::UserRole + 1 }; // header band b: role BandRole + b

    explicit TSourceGridModel(QObject *Parent = nullptr);

    // The records shown; not owned. Call Reset() after changing them.
    void SetRows(const std::vector<TTrValues> *Rows) { FRows = Rows; }
    void SetRowCount(int Count); // rows shown (records beyond the data show empty)
    void SetColumnCount(int Count);
    int ColumnCount() const { return FColumns; }
    void SetBand(int Band, int Column, const QString &Text);
    QString Band(int Band, int Column) const;
    void SetSource(const TReaderConnection &Source);
    void SetCurrentRow(int Row);
    void Reset();

    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;

private:
    const std::vector<TTrValues> *FRows = nullptr;
    int FRowCount = 0;
    int FColumns = 0;
    std::vector<QString> FBands[BandCount];
    TReaderConnection FSource;
    int FCurrentRow = -1;
};

// The MIME type of a target field dragged from the field list.
extern const char *const kTargetFieldMime;

// The preview's column header: four bands, bold and centred, each cell
// framed. A drop of a target field reports the band and the section under
// the pointer; clicks arrive as the header's sectionClicked. A section's
// size hint shows all four bands whole; a band cut by a narrower section
// shows its text as a tool tip. A section wider than the view shows its band
// texts in the part of it that is in view.
class TSourceHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit TSourceHeaderView(QWidget *Parent = nullptr);

    int BandHeight() const;
    int BandAt(int Y) const; // 0 to 3
    // The band's text when its section is too narrow to show it whole, else empty.
    QString CutBandText(int Band, int LogicalIndex) const;

    QSize sizeHint() const override;

signals:
    void fieldDropped(int Band, int Section);
    // A column's width was changed by the user and the mouse let go.
    void resizeFinished();

protected:
    QSize sectionSizeFromContents(int LogicalIndex) const override;
    void paintSection(QPainter *Painter, const QRect &Rect, int LogicalIndex) const override;
    bool viewportEvent(QEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dragMoveEvent(QDragMoveEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;

private:
    QFont BandFont() const;
    QString BandText(int Band, int LogicalIndex) const;
    QRect BandRect(const QRect &Section, int Band) const;
    int BandMargin() const; // either side of a band's text
    // The width a section needs to show Text whole in a band.
    int BandTextWidth(const QString &Text) const;

    bool FPressed = false;
    bool FResizing = false;
};
