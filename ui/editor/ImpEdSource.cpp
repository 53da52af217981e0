// The mapping editor's source side: the source settings, the panel above
// the preview, the preview read through the engine's reader, the source
// field names and the column commands.

#include "ImpEdUnit.h"

#include "CellTextDelegate.h"
#include "DMToolsUn.h"
#include "FileNameEdit.h"
#include "ImpEdInternal.h"
#include "SqlScriptRun.h"
#include "ImpEdScriptText.h"
#include "UiPrompts.h"
#include "qelDataReaderUn.h"
#include "qeltools.h"

#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

#include <climits>
#include <utility>

namespace {

// Fixed-width text: the column widths in the grid define where each field starts and ends.
bool isFixedWidthText(const TReaderConnection &C)
{
    return C.SourceType == dsText && !C.Delimited;
}

// The preview of these types needs SourceFile to exist; dsDbf uses the directory instead and is
// not listed.
bool usesSourceFile(TDataSourceType T)
{
    return T == dsText || T == dsAccess || T == dsExcel;
}

} // namespace

void TImpEdFrm::BuildSourcePanel()
{
    // The panel is built into the child named pSource, which must already exist.
    auto *lower = findChild<QWidget *>(QStringLiteral("pSource"));
    auto *l = new QVBoxLayout(lower);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);

    auto *strip = new QWidget(lower);
    strip->setObjectName(QStringLiteral("pSourceStrip"));
    auto *sl = new QHBoxLayout(strip);
    sl->setContentsMargins(0, 0, 4, 0);
    sl->setSpacing(4);
    tbSource = new QToolBar(strip);
    tbSource->setObjectName(QStringLiteral("tbSource"));
    tbSource->setIconSize(QSize(16, 16));
    const TImageList &img = dmTools().Images;
    // Actions are parented to the form, and each tool tip repeats its text.
    const auto action = [this](const char *Name, const char *Text, const QIcon &Icon) {
        auto *a = new QAction(Icon, QString::fromLatin1(Text), this);
        a->setObjectName(QString::fromLatin1(Name));
        a->setToolTip(a->text());
        return a;
    };
    tbSourceProperties = action("tbSourceProperties", "Data Source Options", img.Icon(tiProperties));
    tbSourceRefresh = action("tbSourceRefresh", "Refresh", img.Icon(tiRefresh));
    tbAddColumn = action("tbAddColumn", "Add New Column", img.Icon(tiAddColumn));
    tbRemoveColumn = action("tbRemoveColumn", "Delete Last Column", img.Icon(tiDeleteColumn));
    tbClearMapping = action("tbClearMapping", "Clear Mapping", img.Icon(tiClearMapping));
    tbClearMapping->setCheckable(true);
    ToolButton10 = action("ToolButton10", "Auto Map Data", img.Icon(tiAutoMap));
    tbFilter = action("tbFilter", "Filter", img.Icon(tiFilter));
    tbSource->addAction(tbSourceProperties);
    tbSource->addAction(tbSourceRefresh);
    tbSource->addSeparator();
    tbSource->addAction(tbAddColumn);
    tbSource->addAction(tbRemoveColumn);
    tbSource->addSeparator();
    tbSource->addAction(tbClearMapping);
    tbSource->addAction(ToolButton10);
    tbSource->addAction(tbFilter);
    sl->addWidget(tbSource);

    sp = new QWidget(strip);
    sp->setObjectName(QStringLiteral("sp"));
    sp->setAutoFillBackground(true);
    auto *pl = new QHBoxLayout(sp);
    pl->setContentsMargins(6, 2, 4, 2);
    pl->setSpacing(6);
    auto *recordsLabel = new QLabel(QStringLiteral("Records to Show"), sp);
    rseRecords = new QSpinBox(sp);
    rseRecords->setObjectName(QStringLiteral("rseRecords"));
    rseRecords->setToolTip(QStringLiteral("Records to Show"));
    // The value caps the rows a reading collects; RefreshSourceGrid raises anything below 100 back
    // to 100 before reading.
    rseRecords->setRange(0, 1000000);
    rseRecords->setValue(100);
    rseRecords->setAccelerated(true);
    recordsLabel->setBuddy(rseRecords);
    fe = new TFileNameEdit(TFileNameEdit::fkOpenFile, QStringLiteral("Source File"), sp);
    fe->setObjectName(QStringLiteral("fe"));
    fe->setToolTip(QStringLiteral("Source File"));
    fe->Edit()->setPlaceholderText(QStringLiteral("Source File"));
    fe->SetFilter(QStringLiteral("All files (*.*)|*.*"));
    cbTables = new QComboBox(sp);
    cbTables->setObjectName(QStringLiteral("cbTables"));
    cbTables->setToolTip(QStringLiteral("Source Table"));
    cbTables->setPlaceholderText(QStringLiteral("Source Table"));
    cbTables->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbTables->setMinimumContentsLength(24);
    // Lets SourceEventFilter see the combo's key presses.
    cbTables->installEventFilter(this);
    de = new TFileNameEdit(TFileNameEdit::fkDirectory, QStringLiteral("Source Directory"), sp);
    de->setObjectName(QStringLiteral("de"));
    de->setToolTip(QStringLiteral("Source Directory"));
    de->Edit()->setPlaceholderText(QStringLiteral("Source Directory"));
    pl->addWidget(recordsLabel);
    pl->addWidget(rseRecords);
    pl->addWidget(fe, 3);
    pl->addWidget(de, 2);
    pl->addWidget(cbTables, 2);
    sl->addWidget(sp, 1);
    l->addWidget(strip);

    // The model reads FPreviewRows through a pointer, so rows gathered by OnReaderRow show once
    // the row count is set.
    gDataModel = new TSourceGridModel(this);
    gDataModel->SetRows(&FPreviewRows);
    gData = new QTableView(lower);
    gData->setObjectName(QStringLiteral("gData"));
    gDataHeader = new TSourceHeaderView(gData);
    gDataHeader->setObjectName(QStringLiteral("gDataHeader"));
    gData->setHorizontalHeader(gDataHeader);
    gData->setModel(gDataModel);
    gData->setSelectionMode(QAbstractItemView::SingleSelection);
    gData->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gData->setWordWrap(false);
    gData->setItemDelegate(new TCellTextDelegate(gData));
    // A column wider than the view (a long fixed-width field) is seen whole.
    gData->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A fixed-pitch font lines the values up with the ruler (8 pixels a character).
    gData->setFont(OriginalFont(QStringLiteral("Courier New"), 8));
    gData->verticalHeader()->setFixedWidth(30);
    gData->verticalHeader()->setMinimumSectionSize(15);
    // Rows are at least 15 pixels high, or the font height plus 2 when that is more.
    gData->verticalHeader()->setDefaultSectionSize(std::max(15, gData->fontMetrics().height() + 2));
    gData->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    gData->viewport()->setAcceptDrops(true);
    // Drops land on the viewport, so the viewport both accepts them and is filtered for them.
    gData->viewport()->installEventFilter(this);
    gData->setContextMenuPolicy(Qt::CustomContextMenu);
    l->addWidget(gData, 1);
    // The grid starts with one column, the minimum SetDataColumnCount allows.
    SetDataColumnCount(1);

    GridMnu = new QMenu(this);
    GridMnu->setObjectName(QStringLiteral("GridMnu"));
    // An item with a shortcut is also added to gData with WidgetWithChildrenShortcut, so the key
    // works while the grid has focus without opening the menu.
    const auto item = [this](const char *Name, const char *Text, const QKeySequence &Key = {}) {
        auto *a = new QAction(QString::fromLatin1(Text), GridMnu);
        a->setObjectName(QString::fromLatin1(Name));
        if (!Key.isEmpty()) {
            a->setShortcut(Key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            gData->addAction(a);
        }
        GridMnu->addAction(a);
        return a;
    };
    DataSourceOptions1 = item("DataSourceOptions1", "Data Source Options", QKeySequence(Qt::Key_F2));
    N2 = GridMnu->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    AddNewColumn1 = item("AddNewColumn1", "Add New Column", QKeySequence(Qt::CTRL | Qt::Key_Insert));
    DeleteLastColumn1 = item("DeleteLastColumn1", "Delete Last Column", QKeySequence(Qt::CTRL | Qt::Key_Delete));
    ClearColumn1 = item("ClearColumn1", "Clear Column");
    ClearColumn1->setVisible(false);
    ClearallMappings1 = item("ClearallMappings1", "Clear All Mappings");
    SetFirstLineAsFiedsNames1 = item("SetFirstLineAsFiedsNames1", "Set First Line As Fied's Names");
    UseFieldNumbers1 = item("UseFieldNumbers1", "Use Field Numbers");
    AutoFormatGridItm = item("AutoFormatGridItm", "Auto Format Grid");
    AutoMapData1 = item("AutoMapData1", "Auto Map Data");
    RefreshData1 = item("RefreshData1", "Refresh Data", QKeySequence(Qt::Key_F5));
    SetGridWidth1 = item("SetGridWidth1", "Set Width");

    connect(gData, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { GridMnu->popup(gData->viewport()->mapToGlobal(P)); });
    connect(gDataHeader, &QHeaderView::sectionClicked, this,
            [this](int S) { GuardSlot(this, [this, S] { gDataCaptionClick(S + 1); }); });
    connect(gDataHeader, &TSourceHeaderView::fieldDropped, this,
            [this](int Band, int S) { GuardSlot(this, [this, Band, S] { HandleDrop(Band, S < 0 ? -1 : S + 1); }); });
    connect(gDataHeader, &QHeaderView::sectionResized, this, [this](int Column) {
        // A width the user gave stays through later readings.
        if (!FSettingWidths && size_t(Column) < FColumnSized.size())
            FColumnSized[size_t(Column)] = true;
        // A delimited or database source follows the widths at once; a
        // fixed-width one is read again once the user lets go.
        if (FGridReady && !FSettingWidths && !isFixedWidthText(FSourceConnection)) {
            UpdateFieldPositions();
            FillRulerGrid();
        }
    });
    connect(gDataHeader, &TSourceHeaderView::resizeFinished, this,
            [this] { GuardSlot(this, [this] { gDataColWidthsChanged(); }); });
    connect(gData->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &I) { gDataModel->SetCurrentRow(I.row()); });
    connect(rseRecords, &QSpinBox::editingFinished, this, [this] {
        // Refreshes only while the form is visible.
        if (isVisible())
            GuardSlot(this, [this] { RefreshSourceGrid(); });
    });
    connect(fe, &TFileNameEdit::afterDialog, this,
            [this](const QString &F) { GuardSlot(this, [this, F] { feAfterDialog(F); }); });
    connect(fe->Edit(), &QLineEdit::editingFinished, this, [this] {
        // Rereads only when the typed name differs from the connection's file, so leaving the box
        // unchanged does not read again.
        if (isVisible() && fe->FileName() != AnsiToWide(FSourceConnection.SourceFile))
            GuardSlot(this, [this] { feAfterDialog(fe->FileName()); });
    });
    connect(de, &TFileNameEdit::afterDialog, this,
            [this](const QString &F) { GuardSlot(this, [this, F] { deAfterDialog(F); }); });
    connect(cbTables, &QComboBox::activated, this, [this] { GuardSlot(this, [this] { cbTablesChange(); }); });
    AdaptSourcePanel();
}

bool TImpEdFrm::SourceEventFilter(QObject *Watched, QEvent *Event)
{
    // A printable key is consumed so typing cannot change the chosen table; keys such as arrows
    // still reach the combo.
    if (Watched == cbTables && Event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(Event)->text();
        return !text.isEmpty() && text.at(0).isPrint();
    }
    if (Watched != gData->viewport())
        return false;
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *e = static_cast<QDragMoveEvent *>(Event);
        // Only drags carrying a target field are accepted; every drag event on the viewport is
        // consumed either way.
        if (e->mimeData()->hasFormat(QLatin1String(kTargetFieldMime)))
            e->acceptProposedAction();
        else
            e->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(Event);
        if (!e->mimeData()->hasFormat(QLatin1String(kTargetFieldMime)))
            return true;
        e->acceptProposedAction();
        // The drop column becomes 1-based, or -1 outside any column, and is passed with BandCount
        // as the band.
        const int column = gData->columnAt(e->position().toPoint().x());
        GuardSlot(this, [this, column] { HandleDrop(TSourceGridModel::BandCount, column < 0 ? -1 : column + 1); });
        return true;
    }
    default: return false;
    }
}

// ---------------------------------------------------------------- settings

void TImpEdFrm::SetSourceConnection(const TReaderConnection &Rec, bool KeepFieldNames)
{
    FSourceConnection = Rec;
    // Recording the previewed source now makes the next RefreshSourceGrid see the same source, so
    // StartNewSource does not clear the names.
    if (KeepFieldNames)
        FFieldsSource = PreviewedSource(Rec);
    fe->SetFileName(AnsiToWide(Rec.SourceFile));
    de->SetFileName(AnsiToWide(Rec.SourceDirectory));
    // For a non-text source the combo is refilled: either with the table list, where a current
    // table missing from it is inserted first and chosen, or with the select statement's lines,
    // where the first is chosen unless the statement is blank.
    if (Rec.SourceType != dsText) {
        cbTables->clear();
        if (Rec.SourceIsTable) {
            cbTables->addItems(SplitTableList(AnsiToWide(Rec.SourceTables)));
            const QString table = AnsiToWide(Rec.SourceTable);
            int i = cbTables->findText(table);
            if (i < 0 && !table.isEmpty()) {
                cbTables->insertItem(0, table);
                i = 0;
            }
            cbTables->setCurrentIndex(i);
        } else {
            const QString statement = AnsiToWide(Rec.SelectStatement);
            cbTables->addItems(TextLines(statement));
            cbTables->setCurrentIndex(cbTables->count() && !IsBlankText(statement) ? 0 : -1);
        }
    }
    AdaptSourcePanel();
    gDataModel->SetSource(GetSourceConnection());
}

void TImpEdFrm::AdaptSourcePanel()
{
    const TDataSourceType t = FSourceConnection.SourceType;
    auto *pl = static_cast<QHBoxLayout *>(sp->layout());
    // The table list stands first for a database, after the file box for a file database.
    pl->removeWidget(cbTables);
    // Index 2 places the table list after the label and spin box, ahead of the file box; otherwise
    // it goes last.
    if (t == dsODBC || t == dsSqlServer || t == dsOracle || FStandaloneHidden)
        pl->insertWidget(2, cbTables, 3);
    else
        pl->addWidget(cbTables, 2);
    de->setVisible(t == dsDbf);
    // In the wizard the source file is chosen on the wizard's own pages.
    fe->setVisible(!FStandaloneHidden && (t == dsText || t == dsAccess || t == dsExcel));
    // Visible for the types from dsODBC through dsOracle in enum order.
    cbTables->setVisible(t >= dsODBC && t <= dsOracle);
    const bool text = t == dsText;
    // The column commands apply only to text sources.
    for (QAction *a : {tbAddColumn, tbRemoveColumn, AddNewColumn1, DeleteLastColumn1, SetGridWidth1,
                       SetFirstLineAsFiedsNames1, UseFieldNumbers1})
        a->setVisible(text);
    if (t == dsText)
        fe->SetFilter(QStringLiteral("All files (*.*)|*.*"));
    else if (t == dsExcel)
        fe->SetFilter(QStringLiteral("Excel (*.xls)|*.xls"));
    else if (t == dsAccess)
        fe->SetFilter(QStringLiteral("Access (*.mdb)|*.mdb"));
}

TReaderConnection TImpEdFrm::GetSourceConnection()
{
    // The defaults are filled into the member itself, so they stick in FSourceConnection, not just
    // in the returned copy.
    CompleteSourceConnection(FSourceConnection);
    return FSourceConnection;
}

void TImpEdFrm::cbTablesChange()
{
    // Called only to fill the connection's defaults.
    GetSourceConnection();
    // For a query source the combo lists statement lines, so choosing one changes nothing.
    if (!FSourceConnection.SourceIsTable)
        return;
    FSourceConnection.SourceTable = WideToAnsi(cbTables->currentText());
    RefreshSourceGrid();
}

void TImpEdFrm::feAfterDialog(const QString &FileName)
{
    FSourceConnection.SourceFile = WideToAnsi(FileName);
    RefreshSourceGrid();
}

void TImpEdFrm::deAfterDialog(const QString &Folder)
{
    FSourceConnection.SourceDirectory = WideToAnsi(Folder);
    RefreshSourceGrid();
}

// ---------------------------------------------------------------- columns

std::vector<int> TImpEdFrm::ColumnWidths() const
{
    // One width per model column, taken from the header sections.
    std::vector<int> w(size_t(gDataModel->ColumnCount()));
    for (size_t i = 0; i < w.size(); ++i)
        w[i] = gDataHeader->sectionSize(int(i));
    return w;
}

void TImpEdFrm::SetColumnWidth(int Column, int Width)
{
    // The flag keeps the sectionResized handler from acting; the column is then marked as sized
    // here. Widths below the header's minimum are raised to it.
    FSettingWidths = true;
    gDataHeader->resizeSection(Column, std::max(gDataHeader->minimumSectionSize(), Width));
    FSettingWidths = false;
    if (size_t(Column) < FColumnSized.size())
        FColumnSized[size_t(Column)] = true;
}

void TImpEdFrm::SetDataColumnCount(int Count)
{
    // Never fewer than one column; FColumnSized grows with false entries or shrinks to match.
    gDataModel->SetColumnCount(std::max(1, Count));
    FColumnSized.resize(size_t(gDataModel->ColumnCount()), false);
}

int TImpEdFrm::ColumnFitWidth(int Column) const
{
    // 7 pixels a character of the longest value or name, or what the cells'
    // font and the header's bands need when that is more; a longer value
    // shows in part (and whole as a tool tip).
    const QString name = size_t(Column) < FSourceFields.size() ? AnsiToWide(FSourceFields[size_t(Column)].Name)
                                                               : QString();
    const QFontMetrics cells(gData->font());
    qsizetype chars = name.size();
    int pixels = gDataHeader->sectionSizeHint(Column);
    for (const TTrValues &r : FPreviewRows)
        if (size_t(Column) < r.size()) {
            chars = std::max(chars, r[size_t(Column)].Value.size());
            pixels = std::max(pixels, cells.horizontalAdvance(r[size_t(Column)].Value) + 8);
        }
    // E.g. a name of 4 characters and a longest value of 10 give 7*10+5 = 75 pixels, unless the
    // font or header hint needs more; the result is capped at kMaxFittedColumnWidth.
    return std::min(std::max(int(7 * chars + 5), pixels), kMaxFittedColumnWidth);
}

void TImpEdFrm::SetFittedWidth(int Column, int Width)
{
    SetColumnWidth(Column, Width);
    // SetColumnWidth marked the column as user-sized; clearing the flag keeps fitted widths open
    // to later refitting.
    FColumnSized[size_t(Column)] = false;
}

void TImpEdFrm::FitColumns(bool All)
{
    // A fixed-width source's widths are its fields.
    if (isFixedWidthText(FSourceConnection))
        return;
    for (int c = 0; c < gDataModel->ColumnCount(); ++c)
        if (All || !FColumnSized[size_t(c)])
            SetFittedWidth(c, ColumnFitWidth(c));
    UpdateFieldPositions();
    FillRulerGrid();
}

// A fixed-width source keeps its fields' positions; columns added since
// follow the last field, as wide as their columns, and every column shows
// its field's width.
static void syncFixedFields(TFieldMaps &Fields, const std::vector<int> &Widths)
{
    const size_t old = Fields.size();
    SizeSourceFields(Fields, int(Widths.size()));
    // Only fields added by SizeSourceFields get positions. E.g. with the last field at 1..5 and a
    // new column worth 3 characters, the new field is 6..8. The 64-bit sums keep INT_MAX ends from
    // overflowing.
    for (size_t i = old; i < Fields.size(); ++i) {
        // The field before may end as late as an int allows.
        const int64_t start = i ? int64_t(Fields[i - 1].EndPos) + 1 : 1;
        Fields[i].StartPos = int(std::min<int64_t>(start, INT_MAX));
        Fields[i].EndPos = int(std::min<int64_t>(start + CharsForColumnWidth(Widths[i]) - 1, INT_MAX));
    }
}

void TImpEdFrm::UpdateFieldPositions()
{
    // For non-fixed sources the field positions are derived from the column widths.
    FieldPositionsFromWidths(ColumnWidths(), FSourceFields);
}

void TImpEdFrm::FillRulerGrid()
{
    const std::vector<int> w = ColumnWidths();
    for (int c = 0; c < gDataModel->ColumnCount(); ++c) {
        // Band 2 holds the 1-based column number, band 3 the character count its width spans.
        gDataModel->SetBand(2, c, QString::number(c + 1));
        gDataModel->SetBand(3, c, QString::number(ColumnEndChar(w, c + 1) - ColumnStartChar(w, c + 1)));
    }
}

QString TImpEdFrm::MappedTargetsOfColumn(int Index) const
{
    return ::MappedTargetsOfColumn(FFieldDefs, FSourceFields, Index);
}

void TImpEdFrm::UpdateGridHeaders()
{
    for (int c = 0; c < gDataModel->ColumnCount(); ++c) {
        // Band 0 lists the targets mapped to the column, band 1 its source field name.
        gDataModel->SetBand(0, c, MappedTargetsOfColumn(c));
        gDataModel->SetBand(1, c, size_t(c) < FSourceFields.size() ? AnsiToWide(FSourceFields[size_t(c)].Name)
                                                                    : QString());
    }
    // Once the grid is filled, a column whose width no one gave widens to
    // show its bands whole (a reading fits it anyway).
    if (!FGridReady || isFixedWidthText(FSourceConnection))
        return;
    bool widened = false;
    for (int c = 0; c < gDataModel->ColumnCount(); ++c) {
        // The hint is capped as for fitted widths.
        const int hint = std::min(gDataHeader->sectionSizeHint(c), kMaxFittedColumnWidth);
        if (!FColumnSized[size_t(c)] && hint > gDataHeader->sectionSize(c)) {
            SetFittedWidth(c, hint);
            widened = true;
        }
    }
    if (widened) {
        UpdateFieldPositions();
        FillRulerGrid();
    }
}

void TImpEdFrm::RefreshSourceFieldPicklists()
{
    const int columns = gDataModel->ColumnCount();
    // Fields are created for the columns only when there are none; an existing list keeps its
    // size.
    if (FSourceFields.empty())
        FSourceFields.resize(size_t(columns));
    // FPanelFilling is set only while cbVariables is refilled and is cleared before
    // FieldsListAfterScroll runs.
    FPanelFilling = true;
    cbVariables->clear();
    for (int c = 0; c < columns && size_t(c) < FSourceFields.size(); ++c)
        cbVariables->addItem(AnsiToWide(FSourceFields[size_t(c)].Name));
    FPanelFilling = false;
    FieldsListAfterScroll();
}

// ---------------------------------------------------------------- reading

void TImpEdFrm::OnReaderRow(const TTrValues &Values)
{
    FPreviewRows.push_back(Values);
    // The reader stops once the collected rows reach the spin box's value.
    if (int(FPreviewRows.size()) >= rseRecords->value())
        FReader->Stop();
}

void TImpEdFrm::RefreshSourceGrid()
{
    const TDataSourceType type = FSourceConnection.SourceType;
    // Nothing is read without a source type. A file source with no file name returns silently,
    // while a named file that is missing throws.
    if (type == dsNone)
        return;
    if (usesSourceFile(type)) {
        const QString file = AnsiToWide(FSourceConnection.SourceFile);
        if (file.isEmpty())
            return;
        if (!QFile::exists(file))
            throw EQelError(QStringLiteral("Source File: ") + file + QStringLiteral(" not found!"));
    }
    // While not ready, resize signals neither update positions nor reread.
    FGridReady = false;
    if (rseRecords->value() < 100)
        rseRecords->setValue(100);
    gDataModel->SetRowCount(0);
    FPreviewRows.clear();
    const QByteArray source = PreviewedSource(FSourceConnection);
    // StartNewSource runs only when there was a previous source; the first reading keeps the
    // current names, such as a script's.
    if (source != FFieldsSource) {
        if (!FFieldsSource.isEmpty())
            StartNewSource();
        FFieldsSource = source;
    }
    ReadPreview();
}

void TImpEdFrm::StartNewSource()
{
    // Names, widths and the scroll position of the source before say
    // nothing about this one; a delimited file brings its own column count.
    FSourceFields.clear();
    // Names, widths and the scroll position of the old source are cleared here.
    FScriptNames.clear(); // a script's names belong to the script's source
    std::fill(FColumnSized.begin(), FColumnSized.end(), false);
    // A fixed-width file restarts with one default-width column; delimited text takes its column
    // count from the reader.
    if (isFixedWidthText(FSourceConnection)) {
        SetDataColumnCount(1);
        SetFittedWidth(0, gDataHeader->defaultSectionSize());
    } else if (FSourceConnection.SourceType == dsText) {
        SetReaderColumns();
    }
    gData->scrollToTop();
    gData->horizontalScrollBar()->setValue(0);
}

void TImpEdFrm::ReadPreview()
{
    const bool text = FSourceConnection.SourceType == dsText;
    const bool fixed = isFixedWidthText(FSourceConnection);
    // Before reading, fixed-width fields follow the column widths, and other sources' positions
    // are updated from the widths.
    if (fixed)
        syncFixedFields(FSourceFields, ColumnWidths());
    else
        UpdateFieldPositions();

    TReaderConnection c = GetSourceConnection();
    // Masks are turned off and HeaderLines is set to 0, so the preview shows every line, header
    // lines included.
    c.OdbcUseMask = false;
    c.FileUseMask = false;
    c.HeaderLines = 0;
    // The reader reads every table of the list; the preview shows the chosen one alone.
    if (c.SourceIsTable && !c.SourceTable.isEmpty())
        c.SourceTables = WideToAnsi(JoinTableList({AnsiToWide(c.SourceTable)}));
    FReader->SetConnection(c);
    FReader->SetSourceFields(FSourceFields);
    const bool ok = FReader->Run();

    // After the run the spin box shows how many rows were actually read.
    rseRecords->setValue(int(FPreviewRows.size()));
    const TFieldMaps shown = FSourceFields;
    // Text keeps the grid's column count; other sources take their fields and column count from
    // the reader.
    if (text) {
        SizeSourceFields(FSourceFields, gDataModel->ColumnCount());
    } else {
        FSourceFields = FReader->SourceFields();
        SetDataColumnCount(int(FSourceFields.size()));
    }
    for (size_t i = 0; i < FSourceFields.size(); ++i) {
        // Names are bracketed where they are given; a script whose
        // expressions could not follow its names keeps them as written.
        if (FSourceFields[i].Name.isEmpty())
            FSourceFields[i].Name = BracketFieldName(QByteArray(), int(i) + 1);
        // A column that shows another field now (another table) is fitted anew.
        if (i >= shown.size() || shown[i].Name != FSourceFields[i].Name)
            FColumnSized[i] = false;
    }
    if (ok && !FScriptNames.empty())
        FollowSourceFieldNames(std::exchange(FScriptNames, {}));
    if (fixed)
        for (size_t i = 0; i < FSourceFields.size(); ++i)
            SetColumnWidth(int(i), ColumnWidthForChars(FSourceFields[i].StartPos, FSourceFields[i].EndPos));
    RefreshSourceFieldPicklists();
    gDataModel->SetSource(GetSourceConnection());
    gDataModel->SetRowCount(std::max(1, int(FPreviewRows.size())));
    FillRulerGrid();
    UpdateGridHeaders();
    FitColumns(false);
    FGridReady = true;
    // The reader's first error is thrown only after the grid has been brought up to date.
    if (!ok && !FReader->FirstError().isEmpty())
        throw EQelError(FReader->FirstError());
}

void TImpEdFrm::SetReaderColumns()
{
    FReader->SetConnection(GetSourceConnection());
    // The column count comes from the reader's field count for the completed connection.
    SetDataColumnCount(FReader->GetFieldCount());
}

void TImpEdFrm::ResetSourceFieldNames()
{
    SizeSourceFields(FSourceFields, gDataModel->ColumnCount());
    // Delimited text takes its names from the first record; other sources only redraw the headers.
    if (FSourceConnection.SourceType == dsText && FSourceConnection.Delimited)
        SetFirstLineAsFiedsNames1Click();
    else
        UpdateGridHeaders();
}

void TImpEdFrm::SetFirstLineAsFiedsNames1Click()
{
    if (FPreviewRows.empty())
        return;
    SizeSourceFields(FSourceFields, gDataModel->ColumnCount());
    // Names come from the first preview row; nothing happens when the preview is empty.
    NamesFromFirstRecord(FPreviewRows.front(), FSourceFields);
    RefreshSourceFieldPicklists();
    UpdateGridHeaders();
}

void TImpEdFrm::UseFieldNumbers1Click()
{
    if (FPreviewRows.empty())
        return;
    // Each column gets the numbered bracket name BracketFieldName gives for its 1-based position.
    FSourceFields.resize(size_t(gDataModel->ColumnCount()));
    for (size_t i = 0; i < FSourceFields.size(); ++i)
        FSourceFields[i].Name = BracketFieldName(QByteArray(), int(i) + 1);
    RefreshSourceFieldPicklists();
    UpdateGridHeaders();
}

void TImpEdFrm::gDataColWidthsChanged()
{
    if (!FGridReady)
        return;
    // After a drag on a fixed-width grid, the first column whose width no longer matches its
    // field's characters is the one resized; its field is resized and the source is read again.
    if (isFixedWidthText(FSourceConnection)) {
        const std::vector<int> w = ColumnWidths();
        syncFixedFields(FSourceFields, w);
        // The column whose width no longer shows its field's characters is the one dragged.
        for (size_t i = 0; i < w.size(); ++i) {
            if (w[i] != ColumnWidthForChars(FSourceFields[i].StartPos, FSourceFields[i].EndPos)) {
                ResizeFixedField(FSourceFields, int(i), CharsForColumnWidth(w[i]));
                break;
            }
        }
        RefreshSourceGrid();
        return;
    }
    // Other sources only recompute positions and the ruler.
    UpdateFieldPositions();
    FillRulerGrid();
}

void TImpEdFrm::tbAddColumnClick()
{
    SetDataColumnCount(gDataModel->ColumnCount() + 1);
    // Text is read again with the extra column; other sources only reset names and the ruler.
    if (FSourceConnection.SourceType == dsText) {
        RefreshSourceGrid();
    } else {
        ResetSourceFieldNames();
        FillRulerGrid();
    }
    RefreshSourceFieldPicklists();
}

void TImpEdFrm::tbRemoveColumnClick()
{
    // The last column is never removed.
    if (gDataModel->ColumnCount() <= 1)
        return;
    SetDataColumnCount(gDataModel->ColumnCount() - 1);
    RefreshSourceFieldPicklists();
    ResetSourceFieldNames();
}

void TImpEdFrm::SetGridWidth1Click()
{
    QString value = QString::number(gDataModel->ColumnCount());
    if (!UiPrompts().InputQuery(this, QStringLiteral("Width"), QString(), value))
        return;
    int count = 0;
    // Input that is not an integer is ignored; a count below 1 becomes 1 through
    // SetDataColumnCount.
    if (!TryStrToInt(TrimCtl(value), count))
        return;
    SetDataColumnCount(count);
    if (isFixedWidthText(FSourceConnection))
        syncFixedFields(FSourceFields, ColumnWidths());
    SizeSourceFields(FSourceFields, gDataModel->ColumnCount());
    RefreshSourceFieldPicklists();
    FillRulerGrid();
    UpdateGridHeaders();
}

void TImpEdFrm::AutoFormatGridItmClick()
{
    // Does nothing for fixed-width text or an empty first row.
    if (isFixedWidthText(FSourceConnection) || FPreviewRows.empty() || FPreviewRows.front().empty())
        return;
    // Text takes its column count from the reader and is read again; other sources take the first
    // row's value count. All columns are then refitted.
    if (FSourceConnection.SourceType == dsText) {
        SetReaderColumns();
        RefreshSourceGrid();
    } else {
        SetDataColumnCount(int(FPreviewRows.front().size()));
    }
    FitColumns(true);
}

void TImpEdFrm::tbSourcePropertiesClick()
{
    TReaderConnection rec = GetSourceConnection();
    // EditSourceOptions may be unset. When it is missing or returns false, the connection stays as
    // it is and nothing is read.
    if (!EditSourceOptions || !EditSourceOptions(*this, rec))
        return;
    SetSourceConnection(rec);
    RefreshSourceGrid();
}
