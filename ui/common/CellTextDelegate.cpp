#include "CellTextDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>

QString WrappedToolTip(const QString &Text)
{
    constexpr qsizetype kLineLength = 100;
    constexpr qsizetype kMostShown = 10000; // about a screenful of such lines
    QString text = Text.left(kMostShown);
    if (Text.size() > kMostShown)
        text += QStringLiteral("...");
    QString wrapped;
    wrapped.reserve(text.size() + text.size() / kLineLength + 1);
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        while (line.size() > kLineLength) {
            // After the last blank that keeps the line short enough, else in the word.
            const qsizetype blank = line.left(kLineLength + 1).lastIndexOf(QLatin1Char(' '));
            const qsizetype cut = blank > 0 ? blank + 1 : kLineLength;
            wrapped += line.left(cut);
            wrapped += QLatin1Char('\n');
            line = line.mid(cut);
        }
        wrapped += line;
        wrapped += QLatin1Char('\n');
    }
    wrapped.chop(1);
    // A value that looks like markup is shown as it stands, not rendered.
    return Qt::mightBeRichText(wrapped) ? Qt::convertFromPlainText(wrapped, Qt::WhiteSpacePre) : wrapped;
}

bool TCellTextDelegate::helpEvent(QHelpEvent *Event, QAbstractItemView *View, const QStyleOptionViewItem &Option,
                                  const QModelIndex &Index)
{
    if (!Event || !View || Event->type() != QEvent::ToolTip || !Index.isValid() ||
        Index.data(Qt::ToolTipRole).isValid())
        return QStyledItemDelegate::helpEvent(Event, View, Option, Index);
    QStyleOptionViewItem opt = Option;
    initStyleOption(&opt, Index);
    const QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    // The text shown has its line breaks as line separators: a value of several lines is cut.
    const bool cut = opt.text.contains(QChar::LineSeparator) ||
                     QFontMetrics(opt.font).horizontalAdvance(opt.text) + 2 * margin > opt.rect.width();
    const QString tip = cut ? WrappedToolTip(Index.data(Qt::DisplayRole).toString()) : QString();
    // Gone again once the pointer leaves the cell.
    QToolTip::showText(Event->globalPos(), tip, View->viewport(), Option.rect);
    Event->setAccepted(!tip.isEmpty());
    return Event->isAccepted();
}
