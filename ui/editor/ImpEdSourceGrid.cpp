/*
 * Converts between column widths in pixels and 1-based character positions at 8 pixels per
 * character, and keeps fixed-width field positions and "[...]" names in step with the preview
 * columns. PreviewedSource builds a byte key for what a preview reads, and PreviewCellColor
 * decides each cell's background from the source settings and the current row. TSourceGridModel
 * shows records through a borrowed vector pointer, keeps four band texts per column and hands
 * those texts out through headerData under BandRole + band. TSourceHeaderView reads them back that
 * way, paints and clips them, shows cut texts as tool tips, reports target-field drops and signals
 * resizeFinished once a user's drag-resize is released.
 */
#include "ImpEdSourceGrid.h"

#include "CellTextDelegate.h"
#include "qeltools.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <algorithm>
#include <climits>
#include <cmath>

// Both drag events and the drop accept a drag only when it carries this format.
const char *const kTargetFieldMime = "application/x-vxwizard-target-field";

// ---------------------------------------------------------------- ruler

namespace {
// The widest section a header takes (Qt's own limit): a wider field is shown
// this wide and keeps its positions.
constexpr int64_t kMaxColumnWidth = 1048575;

// Positions come from configurations, where any int is allowed.
int clampToInt(int64_t V)
{
    // Saturates instead of wrapping, so a shift past the int range stops at INT_MIN or INT_MAX.
    return int(std::clamp<int64_t>(V, INT_MIN, INT_MAX));
}
} // namespace

int ColumnEndChar(const std::vector<int> &Widths, int N)
{
    // 64-bit, so many wide columns cannot overflow before the final clamp.
    int64_t sum = 0;
    for (int i = 0; i < N && size_t(i) < Widths.size(); ++i)
        sum += Widths[size_t(i)] - 2;
    // Each column loses 2 pixels, the sum rounds to the nearest character and 1 makes it 1-based.
    // For widths {66, 34}: N=0 gives 1; N=1 gives 64, then 68/8+1 = 9; N=2 gives 96, then 100/8+1
    // = 13.
    return int(std::min<int64_t>((sum + 4) / 8 + 1, INT_MAX));
}

int ColumnStartChar(const std::vector<int> &Widths, int N)
{
    // A column starts where the previous one ends, so column 1 starts at ColumnEndChar(.., 0) = 1.
    return ColumnEndChar(Widths, N - 1);
}

int ColumnWidthForChars(int Start, int End)
{
    // This inverts ColumnEndChar: characters 9 to 12 give 4*8+2 = 34 pixels. An End below Start-1
    // gives a negative width, which clamps to 0.
    return int(std::clamp<int64_t>((int64_t(End) - Start + 1) * 8 + 2, 0, kMaxColumnWidth));
}

int CharsForColumnWidth(int Width)
{
    // (Width-2+4)/8 uses the same rounding as ColumnEndChar: 34 gives 4 and 66 gives 8. Very
    // narrow widths such as 4 would give 0, so they still count as one character.
    return std::max(1, (Width + 2) / 8);
}

void FieldPositionsFromWidths(const std::vector<int> &Widths, TFieldMaps &Fields)
{
    // Only entries added by the resize are new; existing entries keep their names and only their
    // positions are overwritten.
    Fields.resize(Widths.size());
    for (size_t i = 0; i < Widths.size(); ++i) {
        Fields[i].StartPos = ColumnStartChar(Widths, int(i) + 1);
        // For widths {66, 34}, field 0 gets 1..8 and field 1 gets 9..12.
        Fields[i].EndPos = ColumnEndChar(Widths, int(i) + 1) - 1;
    }
}

void ResizeFixedField(TFieldMaps &Fields, int Index, int Chars)
{
    // An index out of range, or fewer than one character, leaves the fields untouched.
    if (Index < 0 || size_t(Index) >= Fields.size() || Chars < 1)
        return;
    TFieldMap &f = Fields[size_t(Index)];
    // delta is the new length minus the current length. Resizing a field of 1..8 to 10 characters
    // gives delta 2, so it ends at 10 and a following 9..12 becomes 11..14.
    const int64_t delta = Chars - (int64_t(f.EndPos) - f.StartPos + 1);
    f.EndPos = clampToInt(f.EndPos + delta);
    for (size_t i = size_t(Index) + 1; i < Fields.size(); ++i) {
        Fields[i].StartPos = clampToInt(Fields[i].StartPos + delta);
        Fields[i].EndPos = clampToInt(Fields[i].EndPos + delta);
    }
}

// ---------------------------------------------------------------- names

QByteArray BracketFieldName(const QByteArray &Name, int Position)
{
    // Position 3 gives "[F3]".
    if (Name.isEmpty())
        return "[F" + QByteArray::number(Position) + ']';
    QByteArray r = Name;
    // "NAME" and "[NAME" both become "[NAME]".
    if (!r.startsWith('['))
        r.prepend('[');
    if (!r.endsWith(']'))
        r.append(']');
    return r;
}

void NamesFromFirstRecord(const TTrValues &First, TFieldMaps &Fields)
{
    // Only as many fields as both sizes allow are renamed. Value i names field i, with position
    // i+1 used when the result is empty.
    for (size_t i = 0; i < Fields.size() && i < First.size(); ++i)
        Fields[i].Name = BracketFieldName(WideToAnsi(First[i].Value.toUpper()), int(i) + 1);
}

void SizeSourceFields(TFieldMaps &Fields, int Count)
{
    const size_t old = Fields.size();
    // A negative Count empties the list.
    Fields.resize(size_t(std::max(0, Count)));
    for (size_t i = old; i < Fields.size(); ++i)
        Fields[i].Name = BracketFieldName(QByteArray(), int(i) + 1);
}

QByteArray PreviewedSource(const TReaderConnection &Source)
{
    // canonicalFilePath is empty for a file that does not exist, so the cleaned absolute path is
    // used instead.
    const auto path = [](const QByteArray &Name) {
        const QFileInfo f(AnsiToWide(Name));
        const QString canonical = f.canonicalFilePath();
        return WideToAnsi(canonical.isEmpty() ? QDir::cleanPath(f.absoluteFilePath()) : canonical);
    };
    QByteArray id = QByteArray::number(int(Source.SourceType));
    // A NUL byte goes before each part, so "ab"+"c" and "a"+"bc" give different keys.
    const auto add = [&id](const QByteArray &Part) { id += '\0' + Part; };
    switch (Source.SourceType) {
    case dsNone: return id;
    // A text source is identified by its file alone; no table or statement is added.
    case dsText: add(path(Source.SourceFile)); return id;
    case dsExcel:
    case dsAccess: add(path(Source.SourceFile)); break;
    case dsDbf: add(path(Source.SourceDirectory)); break;
    default:
        add(Source.ServerName);
        add(Source.Database);
        break;
    }
    if (!Source.SourceIsTable) {
        add("SELECT");
        add(Source.SelectStatement);
    } else {
        add("TABLE");
        // SourceTables is used only when SourceTable is empty.
        add(Source.SourceTable.isEmpty() ? Source.SourceTables : Source.SourceTable);
    }
    return id;
}

// ---------------------------------------------------------------- colours

std::optional<QColor> PreviewCellColor(const TReaderConnection &Source, int Row, int Column, int CurrentRow)
{
    std::optional<QColor> colour;
    const bool text = Source.SourceType == dsText;
    const int64_t c = int64_t(Column) + 1; // the grid's data columns count from 1
    // 64-bit: the block settings may be as large as an int holds.
    const int64_t first = Source.FirstField;
    // Block colours apply only to text cross tables. With FirstField 3, BlockLength 4 and Blocks
    // 2, columns 3 to 10 are coloured, and columns 3 and 7 start a block and get the stronger
    // colour.
    if (text && Source.CrossTable && Source.BlockLength > 0 && c >= first &&
        c <= first + int64_t(Source.Blocks) * Source.BlockLength - 1)
        colour = QColor((c - first) % Source.BlockLength == 0 ? 0xA6CAF0 : 0xFFFBF0);
    // When a text source has header lines, the header rows override the block colour and the
    // current row is never highlighted.
    if (text && Source.HeaderLines > 0) {
        if (Row < Source.HeaderLines)
            colour = QColor(0xC0DCC0);
    } else if (Row == CurrentRow) {
        // Outside that case, the current row's colour replaces any block colour in that row.
        colour = QColor(0x0ACBF0);
    }
    return colour;
}

// ---------------------------------------------------------------- model

TSourceGridModel::TSourceGridModel(QObject *Parent) : QAbstractTableModel(Parent) {}

void TSourceGridModel::SetRowCount(int Count)
{
    // A change in row count resets the whole model, so views re-read every cell.
    beginResetModel();
    FRowCount = std::max(0, Count);
    endResetModel();
}

void TSourceGridModel::SetColumnCount(int Count)
{
    Count = std::max(0, Count);
    if (Count == FColumns)
        return;
    if (Count > FColumns) {
        // The band vectors are resized inside the begin/end pair, so Band() covers every column
        // the header is told about.
        beginInsertColumns(QModelIndex(), FColumns, Count - 1);
        FColumns = Count;
        for (auto &b : FBands)
            b.resize(size_t(Count));
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), Count, FColumns - 1);
        FColumns = Count;
        for (auto &b : FBands)
            b.resize(size_t(Count));
        endRemoveColumns();
    }
}

void TSourceGridModel::SetBand(int Band, int Column, const QString &Text)
{
    if (Band < 0 || Band >= BandCount || Column < 0 || Column >= FColumns)
        return;
    // Band and column are range-checked first. An unchanged text sends no signal, so the header
    // does not repaint.
    QString &cell = FBands[Band][size_t(Column)];
    if (cell == Text)
        return;
    cell = Text;
    emit headerDataChanged(Qt::Horizontal, Column, Column);
}

QString TSourceGridModel::Band(int Band, int Column) const
{
    if (Band < 0 || Band >= BandCount || Column < 0 || Column >= FColumns)
        return {};
    return FBands[Band][size_t(Column)];
}

void TSourceGridModel::SetSource(const TReaderConnection &Source)
{
    FSource = Source;
    // Background colours depend on the source, so every cell's background is re-queried. An empty
    // grid has no index to signal.
    if (FRowCount && FColumns)
        emit dataChanged(index(0, 0), index(FRowCount - 1, FColumns - 1), {Qt::BackgroundRole});
}

void TSourceGridModel::SetCurrentRow(int Row)
{
    if (Row == FCurrentRow)
        return;
    const int old = FCurrentRow;
    FCurrentRow = Row;
    // The rows losing and gaining the highlight are repainted; -1 and rows outside the grid are
    // skipped.
    for (int r : {old, Row})
        if (r >= 0 && r < FRowCount && FColumns)
            emit dataChanged(index(r, 0), index(r, FColumns - 1), {Qt::BackgroundRole});
}

void TSourceGridModel::Reset()
{
    // Nothing changes here; the empty reset makes views re-read the records behind FRows.
    beginResetModel();
    endResetModel();
}

int TSourceGridModel::rowCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : FRowCount;
}

int TSourceGridModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : FColumns;
}

QVariant TSourceGridModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid())
        return {};
    const int r = Index.row(), c = Index.column();
    if (Role == Qt::DisplayRole) {
        // FRowCount may exceed the records, and a record may be shorter than the column count;
        // such cells and null values show empty.
        if (!FRows || size_t(r) >= FRows->size())
            return {};
        const TTrValues &rec = (*FRows)[size_t(r)];
        if (size_t(c) >= rec.size() || rec[size_t(c)].IsNull)
            return {};
        return rec[size_t(c)].Value;
    }
    if (Role == Qt::BackgroundRole) {
        if (const auto colour = PreviewCellColor(FSource, r, c, FCurrentRow))
            return *colour;
    }
    return {};
}

QVariant TSourceGridModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    if (Orientation == Qt::Vertical) {
        // Row headers are numbered from 1.
        if (Role == Qt::DisplayRole)
            return Section + 1;
        if (Role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    if (Role >= BandRole && Role < BandRole + BandCount)
        return Band(Role - BandRole, Section);
    // Plain display text is band 1, the field name in the header's band order.
    if (Role == Qt::DisplayRole)
        return Band(1, Section);
    return {};
}

// ---------------------------------------------------------------- header

TSourceHeaderView::TSourceHeaderView(QWidget *Parent) : QHeaderView(Qt::Horizontal, Parent)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    setAcceptDrops(true);
    // Drops are delivered to the viewport, so it must accept them too.
    viewport()->setAcceptDrops(true);
    setMinimumSectionSize(10);
    setDefaultSectionSize(64);
    setSectionResizeMode(QHeaderView::Interactive);
    // Only a drag by the user ends in resizeFinished.
    connect(this, &QHeaderView::sectionResized, this, [this] {
        // sectionResized also fires for resizes made in code; FPressed restricts the flag to a
        // resize during a mouse press.
        if (FPressed)
            FResizing = true;
    });
}

QFont TSourceHeaderView::BandFont() const
{
    QFont f = font();
    f.setBold(true);
    return f;
}

int TSourceHeaderView::BandHeight() const
{
    return QFontMetrics(BandFont()).height() + 4;
}

int TSourceHeaderView::BandAt(int Y) const
{
    // max(1, ...) guards against a zero height. With a band height of 20, Y=45 gives band 2 and
    // Y=100 clamps to band 3.
    return std::clamp(Y / std::max(1, BandHeight()), 0, int(TSourceGridModel::BandCount) - 1);
}

QString TSourceHeaderView::BandText(int Band, int LogicalIndex) const
{
    // Without a model every band is empty.
    return model() ? model()->headerData(LogicalIndex, Qt::Horizontal, TSourceGridModel::BandRole + Band).toString()
                   : QString();
}

// The last band takes what is left of the section's height.
QRect TSourceHeaderView::BandRect(const QRect &Section, int Band) const
{
    const int h = BandHeight();
    const int top = Section.top() + Band * h;
    // With a band height of 20 and a section from 0 to 89, band 3 starts at 60 and is 30 high.
    return QRect(Section.left(), top, Section.width(),
                 Band == TSourceGridModel::BandCount - 1 ? Section.bottom() + 1 - top : h);
}

int TSourceHeaderView::BandMargin() const
{
    return style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
}

int TSourceHeaderView::BandTextWidth(const QString &Text) const
{
    // Eliding compares the unrounded advance; then a margin either side of
    // the text, and the cell's right-hand line.
    return int(std::ceil(QFontMetricsF(BandFont()).horizontalAdvance(Text))) + 2 * BandMargin() + 1;
}

QString TSourceHeaderView::CutBandText(int Band, int LogicalIndex) const
{
    const QString text = BandText(Band, LogicalIndex);
    // Text is returned only when it does not fit, and that text is what the tool tip shows.
    return BandTextWidth(text) > sectionSize(LogicalIndex) ? text : QString();
}

QSize TSourceHeaderView::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    s.setHeight(BandHeight() * TSourceGridModel::BandCount);
    return s;
}

QSize TSourceHeaderView::sectionSizeFromContents(int LogicalIndex) const
{
    int width = 0;
    for (int b = 0; b < TSourceGridModel::BandCount; ++b)
        width = std::max(width, BandTextWidth(BandText(b, LogicalIndex)));
    return {width, BandHeight() * TSourceGridModel::BandCount};
}

void TSourceHeaderView::paintSection(QPainter *Painter, const QRect &Rect, int LogicalIndex) const
{
    if (!Rect.isValid())
        return;
    // Only the part in view is drawn; in a section wider than the view the
    // band texts stand in the middle of the part that shows, as the middle
    // of the whole section may be far out of view.
    const QRect view = viewport()->rect().adjusted(-1, 0, 1, 0);
    const int left = std::max(Rect.left(), view.left()), right = std::min(Rect.right(), view.right());
    if (left > right)
        return;
    const bool wider = Rect.width() > viewport()->width();
    Painter->save();
    Painter->setFont(BandFont());
    const int margin = BandMargin();
    const QColor face = palette().color(QPalette::Button);
    const QColor line = palette().color(QPalette::Mid);
    for (int b = 0; b < TSourceGridModel::BandCount; ++b) {
        const QRect cell = BandRect(Rect, b);
        const QRect part(left, cell.top(), right - left + 1, cell.height());
        // The mapped targets band stands out: it is what a drop changes.
        Painter->fillRect(part, b == 0 ? face.lighter(106) : face);
        Painter->setPen(line);
        // The right frame line is drawn only when the cell's right edge is in view.
        if (cell.right() == part.right())
            Painter->drawLine(cell.topRight(), cell.bottomRight());
        Painter->drawLine(part.bottomLeft(), part.bottomRight());
        Painter->setPen(b == 0 ? QColor(0x0000FF) : palette().color(QPalette::ButtonText));
        // One extra pixel is kept on the right for the frame line.
        const QRect text = (wider ? part : cell).adjusted(margin, 0, -margin - 1, 0);
        Painter->drawText(text, Qt::AlignCenter,
                          Painter->fontMetrics().elidedText(BandText(b, LogicalIndex), Qt::ElideRight, text.width()));
    }
    // save/restore keeps the band font and pens from leaking into later painting.
    Painter->restore();
}

bool TSourceHeaderView::viewportEvent(QEvent *Event)
{
    if (Event->type() != QEvent::ToolTip)
        return QHeaderView::viewportEvent(Event);
    auto *e = static_cast<QHelpEvent *>(Event);
    const int section = logicalIndexAt(e->pos());
    const int band = BandAt(e->pos().y());
    const QString text = section < 0 ? QString() : CutBandText(band, section);
    if (text.isEmpty()) {
        QToolTip::hideText();
        // Returning true in both branches keeps the base class from showing a tool tip of its own.
        e->ignore();
    } else {
        // Gone again once the pointer leaves the band's cell.
        const QRect cell = BandRect(
            QRect(sectionViewportPosition(section), 0, sectionSize(section), viewport()->height()), band);
        QToolTip::showText(e->globalPos(), WrappedToolTip(text), viewport(), cell);
    }
    return true;
}

void TSourceHeaderView::mousePressEvent(QMouseEvent *Event)
{
    FPressed = true;
    // The flag is set before the base handler runs, so resizes during the press are seen.
    QHeaderView::mousePressEvent(Event);
}

void TSourceHeaderView::mouseReleaseEvent(QMouseEvent *Event)
{
    // The base handler runs first, so a resize made while releasing still sets FResizing;
    // resizeFinished fires once per drag.
    QHeaderView::mouseReleaseEvent(Event);
    FPressed = false;
    if (FResizing) {
        FResizing = false;
        emit resizeFinished();
    }
}

void TSourceHeaderView::dragEnterEvent(QDragEnterEvent *Event)
{
    if (Event->mimeData()->hasFormat(QLatin1String(kTargetFieldMime)))
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TSourceHeaderView::dragMoveEvent(QDragMoveEvent *Event)
{
    // Accepting each move keeps the drop allowed anywhere over the header.
    if (Event->mimeData()->hasFormat(QLatin1String(kTargetFieldMime)))
        Event->acceptProposedAction();
    else
        Event->ignore();
}

void TSourceHeaderView::dropEvent(QDropEvent *Event)
{
    if (!Event->mimeData()->hasFormat(QLatin1String(kTargetFieldMime))) {
        Event->ignore();
        return;
    }
    const QPoint p = Event->position().toPoint();
    Event->acceptProposedAction();
    // The band comes from y and the section from x; the section is -1 past the last column.
    emit fieldDropped(BandAt(p.y()), logicalIndexAt(p.x()));
}
