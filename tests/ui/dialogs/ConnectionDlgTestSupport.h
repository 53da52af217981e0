#pragma once
// Helpers shared by the source and target dialog tests.

#include "SqlToolsSeams.h"
#include "UiTestSupport.h"

#include <QApplication>
#include <QFocusEvent>

#include <QComboBox>
#include <QListWidget>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString &S, std::ostream *Os) { *Os << '"' << S.toStdString() << '"'; }
inline void PrintTo(const QStringList &L, std::ostream *Os) { *Os << '{' << L.join("|").toStdString() << '}'; }

inline QStringList items(const QComboBox *C)
{
    QStringList l;
    for (int i = 0; i < C->count(); ++i)
        l << C->itemText(i);
    return l;
}

inline QStringList items(const QListWidget *L)
{
    QStringList l;
    for (int i = 0; i < L->count(); ++i)
        l << L->item(i)->text();
    return l;
}

// A SQL Server name that fails to connect: the test driver list answers
// "SQL Server" with SQLite, which would otherwise create a file named by the
// whole connection string.
inline const char *const noServer = "/nonexistent/srv";

// Stands in for the table browser while it lives and records its calls.
struct TBrowserStub {
    QString Connection;
    QStringList Tables;
    int Calls = 0;
    int Theme = -1;
    QString Answer; // the table chosen; empty: closed without one
    TBrowserStub()
    {
        TableBrowserRun() = [this](QWidget *, const QString &Cs, const QStringList &T, int Th, QString &Chosen) {
            ++Calls;
            Connection = Cs;
            Tables = T;
            Theme = Th;
            Chosen = Answer;
            return !Answer.isEmpty();
        };
    }
    ~TBrowserStub() { TableBrowserRun() = nullptr; }
};

// Sends the focus back to Target (by the window's return, then by Tab) while
// a message box is up, as a user and a window manager may do.
class TRefocusingPrompts : public TFakePrompts {
public:
    QWidget *Target = nullptr;
    QMessageBox::StandardButton MessageDlg(QWidget *P, TMsgDlgType Type, const QString &Text,
                                           QMessageBox::StandardButtons Buttons) override
    {
        const auto r = TFakePrompts::MessageDlg(P, Type, Text, Buttons);
        if (Messages.size() < 5)
            for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::TabFocusReason}) {
                QFocusEvent e(QEvent::FocusIn, reason);
                QApplication::sendEvent(Target, &e);
            }
        return r;
    }
};
