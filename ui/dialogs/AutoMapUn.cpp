/*
 * Builds and runs the auto-map dialog, which proposes a source field for each target field.
 * AutoMapProposals does the matching, either by position or by comparing names after
 * NormalizeFieldName has applied the case, prefix, suffix and special-character options.
 * TAutoMapModel shows the proposals in a table that sorts in place and keeps rows being edited
 * attached to their data. TAutoMapFrm reads the options from its controls and fills the model when
 * Map Now is pressed. It lets the user edit source fields and date formats through pick-list
 * editors, and stores the options under its path when it closes.
 */
#include "AutoMapUn.h"
#include "UiPrompts.h"
#include "qeltools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

const QStringList &MappingDateFormats()
{
    // Built once on the first call and shared by every caller; these are the choices offered in
    // the dialog's date-format box.
    static const QStringList formats = {
        QStringLiteral("DDMMYY"), QStringLiteral("DDMMYYYY"), QStringLiteral("DDMMYYYY HHNNSS"),
        QStringLiteral("DD/MM/YY"), QStringLiteral("D/M/YY"), QStringLiteral("DD/MM/YYYY"),
        QStringLiteral("DD/MM/YYYY HH:NN:SS"), QStringLiteral("DD/MM/YYYY HH:NN:SS.FFF"),
        QStringLiteral("DD/MM/YYYY HH:NN:SS.FFF TT"), QStringLiteral("YYMMDD"), QStringLiteral("YYYYMMDD"),
        QStringLiteral("YYYYMMDD"), QStringLiteral("DD-MMM-YYYY"), QStringLiteral("DD-MMM-YY"),
        QStringLiteral("DD-MM-YY"), QStringLiteral("D-M-YY"), QStringLiteral("MM/DD/YY"),
        QStringLiteral("MM/DD/YYYY"), QStringLiteral("MM/DD/YYYY HH:NN:SS"), QStringLiteral("MM/DD/YYYY HH:NN:SS TT")};
    return formats;
}

namespace {
// The grid's own, shorter pick list.
const QStringList &gridDateFormats()
{
    // The list is static, so the pointer held by the date-format column's delegate stays valid for
    // the dialog's whole life.
    static const QStringList formats = {
        QStringLiteral("DDMMYY"), QStringLiteral("DDMMYYYY"), QStringLiteral("DDMMYYYY HHNNSS"),
        QStringLiteral("DD/MM/YY"), QStringLiteral("D/M/YY"), QStringLiteral("DD/MM/YYYY"),
        QStringLiteral("YYMMDD"), QStringLiteral("YYYYMMDD"), QStringLiteral("YYYYMMDD"),
        QStringLiteral("DD-MMM-YYYY"), QStringLiteral("DD-MMM-YY"), QStringLiteral("DD-MM-YY"),
        QStringLiteral("D-M-YY"), QStringLiteral("MM/DD/YY"), QStringLiteral("MM/DD/YYYY"),
        QStringLiteral("MM/DD/YYYY HH:NN:SS"), QStringLiteral("MM/DD/YYYY HH:NN:SS TT")};
    return formats;
}

// The dialog's options are stored under this sub-path of the application key.
const QString kPath = QStringLiteral("AutoMapFrm\\");

// A grid cell edited in a combo box that offers a pick list and takes any text.
class TPickListDelegate : public QStyledItemDelegate {
public:
    // Items is only pointed at, never copied, so the list must outlive the delegate, and editors
    // created later show any changes made to it.
    TPickListDelegate(QObject *Owner, const QStringList *Items) : QStyledItemDelegate(Owner), FItems(Items) {}
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The box is editable, so text that is not in the list can still be typed and written back
        // as the cell's value.
        auto *box = new QComboBox(Parent);
        box->setEditable(true);
        box->addItems(*FItems);
        return box;
    }

private:
    const QStringList *FItems;
};
} // namespace

// Every argument is taken by value, so upper-casing and stripping work on copies. The prefix and
// suffix are each removed at most once, and only when their option is on and the text is not
// empty. For example, with case ignored, prefix "fld_" and special "_", the name "fld_Cust_No"
// becomes "CUST_NO" and then "CUSTNO". SpecialChars is not upper-cased, so a lower-case letter in
// it no longer matches once the name is upper-cased.
QString NormalizeFieldName(bool IgnoreCase, bool UsePrefix, bool UseSuffix, bool IgnoreSpecial, QString Prefix,
                           QString Suffix, QString Name, const QString &SpecialChars)
{
    if (IgnoreCase) {
        Name = Name.toUpper();
        Prefix = Prefix.toUpper();
        Suffix = Suffix.toUpper();
    }
    if (UsePrefix && !Prefix.isEmpty() && Name.startsWith(Prefix, Qt::CaseSensitive))
        Name.remove(0, Prefix.size());
    if (UseSuffix && !Suffix.isEmpty() && Name.endsWith(Suffix, Qt::CaseSensitive))
        Name.chop(Suffix.size());
    if (IgnoreSpecial) {
        // By code point, so a character outside the basic plane goes whole.
        for (const char32_t c : SpecialChars.toUcs4())
            Name.remove(QString::fromUcs4(&c, 1), Qt::CaseSensitive);
    }
    return Name;
}

TAutoMapProposals AutoMapProposals(const TQELFieldDefs &FieldDefs, const TFieldMaps &FieldMaps,
                                   const TAutoMapOptions &O)
{
    // The normalised list is built only when matching by names; it keeps the same indexes as
    // sourceNames, so a match found in it points back to the source's displayed name.
    QStringList sourceNames, normalised;
    for (const TFieldMap &m : FieldMaps) {
        sourceNames << AnsiToWide(m.Name);
        if (O.ByNames)
            normalised << NormalizeFieldName(O.IgnoreCase, O.UseSourcePrefix, O.UseSourceSuffix, O.IgnoreSpecial,
                                             O.SourcePrefix, O.SourceSuffix, sourceNames.last(), O.SpecialCharacters);
    }
    TAutoMapProposals result;
    result.reserve(FieldDefs.size());
    // There is one proposal per target field, numbered from 1 in target order; the model's number
    // sort returns the rows to this order.
    for (size_t i = 0; i < FieldDefs.size(); ++i) {
        const TQELFieldDef &target = FieldDefs[i];
        TAutoMapProposal p;
        p.No = int(i) + 1;
        p.TargetField = target.Name;
        if (!O.ByNames) {
            // When matching by position, target i takes source i, and targets beyond the number of
            // sources get an empty source.
            if (qsizetype(i) < sourceNames.size())
                p.SourceField = sourceNames[qsizetype(i)];
        } else {
            const QString t = NormalizeFieldName(O.IgnoreCase, O.UseTargetPrefix, O.UseTargetSuffix, O.IgnoreSpecial,
                                                 O.TargetPrefix, O.TargetSuffix, target.Name, O.SpecialCharacters);
            // When several sources normalise to the same text, lastIndexOf makes the last of them
            // win; no match leaves the source empty.
            const qsizetype j = normalised.lastIndexOf(t);
            if (j >= 0)
                p.SourceField = sourceNames[j];
        }
        const QString type = target.DataType.toUpper();
        // Only targets whose type contains DATE or TIME, in any case, get the chosen format; for
        // example, "DateTime" or "timestamp".
        if (O.SetDateFormat && (type.contains(QLatin1String("DATE")) || type.contains(QLatin1String("TIME"))))
            p.DateFormat = O.DateFormat;
        result.push_back(std::move(p));
    }
    return result;
}

namespace {
// Descending swaps the operands instead of negating the result, so equal keys still compare as
// unordered and a stable sort keeps their order. Any other column, colNo included, sorts by
// number.
bool precedes(const TAutoMapProposal &A, const TAutoMapProposal &B, int Column, bool Descending)
{
    const TAutoMapProposal &a = Descending ? B : A, &b = Descending ? A : B;
    switch (Column) {
    case TAutoMapModel::colSourceField: return a.SourceField < b.SourceField;
    case TAutoMapModel::colTargetField: return a.TargetField < b.TargetField;
    case TAutoMapModel::colDateFormat: return a.DateFormat < b.DateFormat;
    default: return a.No < b.No;
    }
}
} // namespace

void SortProposals(TAutoMapProposals &Proposals, int Column, bool Descending)
{
    // The sort is stable, so rows with equal keys keep their present order; for example, sorting
    // by source after sorting by target leaves rows that share a source in target order.
    std::stable_sort(Proposals.begin(), Proposals.end(),
                     [&](const TAutoMapProposal &a, const TAutoMapProposal &b) { return precedes(a, b, Column, Descending); });
}

// ---------------------------------------------------------------- model

void TAutoMapModel::SetProposals(TAutoMapProposals Proposals)
{
    // A reset, because the whole row set is replaced and no old index can carry over.
    beginResetModel();
    FProposals = std::move(Proposals);
    endResetModel();
}

void TAutoMapModel::Sort(int Column, bool Descending)
{
    // A layout change rather than a reset keeps the view's selection and any open editor, provided
    // the persistent indexes are remapped before layoutChanged is emitted.
    emit layoutAboutToBeChanged();
    // Row numbers are sorted instead of the proposals themselves, so the mapping from old to new
    // rows is known; newRow[old] gives the new row.
    std::vector<int> order(FProposals.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return precedes(FProposals[size_t(a)], FProposals[size_t(b)], Column, Descending);
    });
    TAutoMapProposals sorted;
    sorted.reserve(order.size());
    std::vector<int> newRow(order.size());
    for (size_t k = 0; k < order.size(); ++k) {
        sorted.push_back(std::move(FProposals[size_t(order[k])]));
        newRow[size_t(order[k])] = int(k);
    }
    FProposals = std::move(sorted);
    // What points at a row (a cell being edited) moves with it.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex &i : before)
        after << index(newRow[size_t(i.row())], i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

int TAutoMapModel::rowCount(const QModelIndex &Parent) const
{
    // A flat table: only the invisible root has rows.
    return Parent.isValid() ? 0 : int(FProposals.size());
}

int TAutoMapModel::columnCount(const QModelIndex &Parent) const { return Parent.isValid() ? 0 : colCount; }

QVariant TAutoMapModel::data(const QModelIndex &Index, int Role) const
{
    // Display and edit roles give the same raw value, so an editor starts from the text the cell
    // shows.
    if (!Index.isValid() || Index.row() >= rowCount() || (Role != Qt::DisplayRole && Role != Qt::EditRole))
        return {};
    const TAutoMapProposal &p = FProposals[size_t(Index.row())];
    switch (Index.column()) {
    case colNo: return p.No;
    case colSourceField: return p.SourceField;
    case colTargetField: return p.TargetField;
    case colDateFormat: return p.DateFormat;
    }
    return {};
}

bool TAutoMapModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    // Through flags, only the source-field and date-format columns pass this test, which is why
    // the assignment below picks between just those two.
    if (!Index.isValid() || Role != Qt::EditRole || !(flags(Index) & Qt::ItemIsEditable))
        return false;
    TAutoMapProposal &p = FProposals[size_t(Index.row())];
    (Index.column() == colSourceField ? p.SourceField : p.DateFormat) = Value.toString();
    emit dataChanged(Index, Index);
    return true;
}

Qt::ItemFlags TAutoMapModel::flags(const QModelIndex &Index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(Index);
    if (Index.column() == colSourceField || Index.column() == colDateFormat)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant TAutoMapModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    // Vertical headers and other roles go to the base class.
    if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(Section, Orientation, Role);
    static const char *const titles[colCount] = {"No", "Source Field", "Target Fields", "Date Format"};
    return Section >= 0 && Section < colCount ? QString::fromLatin1(titles[Section]) : QVariant();
}

// ---------------------------------------------------------------- dialog

TAutoMapFrm::TAutoMapFrm(QWidget *Owner) : TDlgFrm(Owner)
{
    // Object names set in this constructor double as storage keys, so renaming a control orphans
    // its stored value.
    setObjectName(QStringLiteral("AutoMapFrm"));
    setWindowTitle(QStringLiteral("Auto Map"));
    // The path must be set before RestoreOptions reads through fs.
    fs.AppStoragePath = kPath;
    resize(600, 520);

    gbOptions = new QGroupBox(QStringLiteral("Auto Map Fields using:"), Panel2);
    gbOptions->setObjectName(QStringLiteral("gbOptions"));
    auto radio = [this](const char *Name, const char *Caption) {
        auto *r = new QRadioButton(QString::fromLatin1(Caption), gbOptions);
        r->setObjectName(QString::fromLatin1(Name));
        return r;
    };
    auto check = [this](const char *Name, const char *Caption) {
        auto *c = new QCheckBox(QString::fromLatin1(Caption), gbOptions);
        c->setObjectName(QString::fromLatin1(Name));
        return c;
    };
    auto edit = [this](const char *Name) {
        auto *e = new QLineEdit(gbOptions);
        e->setObjectName(QString::fromLatin1(Name));
        e->setFixedWidth(70);
        return e;
    };
    rbNumbers = radio("rbNumbers", "Match By Field Position");
    rbFieldNumbers = radio("rbFieldNumbers", "Match by Field Names");
    cbIngnoreCase = check("cbIngnoreCase", "Ignore Case Differences");
    cbIgnoreSpecial = check("cbIgnoreSpecial", "Ignore Special Characters");
    SpecialCharactersEdt = edit("SpecialCharactersEdt");
    cbUseSourcePrefix = check("cbUseSourcePrefix", "Use Source Field Prefix");
    SourcePrefixEdt = edit("SourcePrefixEdt");
    cbUseSourceSuffix = check("cbUseSourceSuffix", "Use Source Field Suffix");
    SourceSuffixEdt = edit("SourceSuffixEdt");
    cbUseTargetPrefix = check("cbUseTargetPrefix", "Use Target Field Prefix");
    TargetPrefixEdt = edit("TargetPrefixEdt");
    cbUseTargetSuffix = check("cbUseTargetSuffix", "Use Target Field Suffix");
    TargetSuffixEdt = edit("TargetSuffixEdt");
    cbSetDateFormat = check("cbSetDateFormat", "Set Date Format to");
    cbDateFormats = new QComboBox(gbOptions);
    cbDateFormats->setObjectName(QStringLiteral("cbDateFormats"));
    cbDateFormats->setEditable(true);
    cbDateFormats->addItems(MappingDateFormats());
    cbDateFormats->setMinimumContentsLength(18);
    cbDeleteAllObjects = check("cbDeleteAllObjects", "Delete All Objects First");
    GoButton = new QPushButton(QStringLiteral("Map Now"), gbOptions);
    GoButton->setObjectName(QStringLiteral("GoButton"));
    GoButton->setAutoDefault(false); // Enter is OK, as everywhere in the dialog
    GoButton->setMinimumWidth(90);

    auto *g = new QGridLayout(gbOptions);
    g->setHorizontalSpacing(8);
    g->addWidget(rbNumbers, 0, 0, 1, 2);
    g->addWidget(rbFieldNumbers, 0, 3, 1, 2);
    g->addWidget(cbIngnoreCase, 1, 0, 1, 2);
    g->addWidget(cbIgnoreSpecial, 1, 3);
    g->addWidget(SpecialCharactersEdt, 1, 4);
    g->addWidget(cbUseSourcePrefix, 2, 0);
    g->addWidget(SourcePrefixEdt, 2, 1);
    g->addWidget(cbUseSourceSuffix, 2, 3);
    g->addWidget(SourceSuffixEdt, 2, 4);
    g->addWidget(cbUseTargetPrefix, 3, 0);
    g->addWidget(TargetPrefixEdt, 3, 1);
    g->addWidget(cbUseTargetSuffix, 3, 3);
    g->addWidget(TargetSuffixEdt, 3, 4);
    g->addWidget(cbSetDateFormat, 4, 0);
    g->addWidget(cbDateFormats, 4, 1, 1, 2);
    g->addWidget(cbDeleteAllObjects, 4, 3, 1, 2);
    // Column 2 is an empty gap between the two halves of the form, and column 5 stretches, which
    // pushes Map Now in column 6 to the right edge.
    g->setColumnMinimumWidth(2, 16);
    g->setColumnStretch(5, 1);
    g->addWidget(GoButton, 4, 6, Qt::AlignRight | Qt::AlignBottom);

    FieldsList = new TAutoMapModel(this);
    gFieldsList = new QTableView(Panel2);
    gFieldsList->setObjectName(QStringLiteral("gFieldsList"));
    gFieldsList->setModel(FieldsList);
    gFieldsList->verticalHeader()->hide();
    gFieldsList->verticalHeader()->setDefaultSectionSize(gFieldsList->fontMetrics().height() + 8);
    gFieldsList->setSelectionBehavior(QAbstractItemView::SelectRows);
    gFieldsList->setSelectionMode(QAbstractItemView::SingleSelection);
    gFieldsList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                 QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    gFieldsList->horizontalHeader()->setSectionsClickable(true);
    gFieldsList->horizontalHeader()->setSortIndicatorShown(true);
    gFieldsList->horizontalHeader()->setStretchLastSection(true);
    gFieldsList->setColumnWidth(TAutoMapModel::colNo, 45);
    gFieldsList->setColumnWidth(TAutoMapModel::colSourceField, 180);
    gFieldsList->setColumnWidth(TAutoMapModel::colTargetField, 180);
    // The source pick list points at FSourceNames, which GoButtonClick refills, so it stays empty
    // until Map Now is pressed.
    gFieldsList->setItemDelegateForColumn(TAutoMapModel::colSourceField,
                                          new TPickListDelegate(gFieldsList, &FSourceNames));
    gFieldsList->setItemDelegateForColumn(TAutoMapModel::colDateFormat,
                                          new TPickListDelegate(gFieldsList, &gridDateFormats()));

    auto *l = new QVBoxLayout(Panel2);
    l->setContentsMargins(8, 8, 8, 0);
    l->addWidget(gbOptions);
    l->addWidget(gFieldsList, 1);

    // Slots run inside GuardSlot, so an exception shows an error box instead of crossing the event
    // loop.
    connect(GoButton, &QPushButton::clicked, this, [this] { GuardSlot(this, [this] { GoButtonClick(); }); });
    // Cancel clears FMapped, so Execute reports no mapping even after Map Now has been pressed.
    connect(CancelBtn, &QPushButton::clicked, this, [this] { FMapped = false; });
    connect(gFieldsList->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int Column) { GuardSlot(this, [&] { gFieldsListTitleBtnClick(Column); }); });
    // Changing the match mode or the date-format check box updates which controls are enabled.
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(rbNumbers), static_cast<QAbstractButton *>(rbFieldNumbers),
                               static_cast<QAbstractButton *>(cbSetDateFormat)})
        connect(b, &QAbstractButton::toggled, this, [this] { UpdateControls(); });
    // OK puts the rows back in number order, which is target order, before closing.
    OnOKBtnClick = [this] {
        FieldsList->Sort(TAutoMapModel::colNo, false);
        FSortColumn = TAutoMapModel::colNo;
        FSortAscending = true;
        ShowSortMarker();
        SetModalResult(mrOk);
    };

    // The defaults, then what was stored.
    const TAutoMapOptions d;
    // Only the match mode, source prefix and suffix, and date format take values from d here.
    rbNumbers->setChecked(!d.ByNames);
    cbUseSourcePrefix->setChecked(d.UseSourcePrefix);
    SourcePrefixEdt->setText(d.SourcePrefix);
    cbUseSourceSuffix->setChecked(d.UseSourceSuffix);
    SourceSuffixEdt->setText(d.SourceSuffix);
    cbDateFormats->setCurrentText(d.DateFormat);
    // RestoreOptions uses the values set above as the defaults for keys that are not stored.
    RestoreOptions();
    ShowSortMarker();
}

bool TAutoMapFrm::Execute(const TQELFieldDefs &FieldDefs, const TFieldMaps &FieldMaps)
{
    // The definitions and maps are only borrowed for the modal run and are dropped afterwards; the
    // grid is emptied first so that proposals from an earlier run never show.
    FFieldDefs = &FieldDefs;
    FFieldMaps = &FieldMaps;
    FMapped = false;
    FieldsList->SetProposals({});
    const int result = exec();
    FFieldDefs = nullptr;
    FFieldMaps = nullptr;
    // Only OK applies the proposals: Esc and the close box, like Cancel, apply nothing.
    return FMapped && result == mrOk;
}

TAutoMapOptions TAutoMapFrm::Options() const
{
    // Reads every option straight from the controls, including those that UpdateControls has
    // disabled.
    TAutoMapOptions o;
    o.ByNames = rbFieldNumbers->isChecked();
    o.IgnoreCase = cbIngnoreCase->isChecked();
    o.IgnoreSpecial = cbIgnoreSpecial->isChecked();
    o.SpecialCharacters = SpecialCharactersEdt->text();
    o.UseSourcePrefix = cbUseSourcePrefix->isChecked();
    o.SourcePrefix = SourcePrefixEdt->text();
    o.UseSourceSuffix = cbUseSourceSuffix->isChecked();
    o.SourceSuffix = SourceSuffixEdt->text();
    o.UseTargetPrefix = cbUseTargetPrefix->isChecked();
    o.TargetPrefix = TargetPrefixEdt->text();
    o.UseTargetSuffix = cbUseTargetSuffix->isChecked();
    o.TargetSuffix = TargetSuffixEdt->text();
    o.SetDateFormat = cbSetDateFormat->isChecked();
    o.DateFormat = cbDateFormats->currentText();
    return o;
}

void TAutoMapFrm::GoButtonClick()
{
    // Static empty lists stand in when no Execute is running, which gives an empty proposal table.
    static const TQELFieldDefs noDefs;
    static const TFieldMaps noMaps;
    const TFieldMaps &maps = FFieldMaps ? *FFieldMaps : noMaps;
    // The pick list is refilled from the same maps that the proposals use, so the names offered
    // match the names that can be proposed.
    FSourceNames.clear();
    for (const TFieldMap &m : maps)
        FSourceNames << AnsiToWide(m.Name);
    FieldsList->SetProposals(AutoMapProposals(FFieldDefs ? *FFieldDefs : noDefs, maps, Options()));
    // New proposals arrive in number order, so the sort marker is reset to ascending on the number
    // column.
    FSortColumn = TAutoMapModel::colNo;
    FSortAscending = true;
    ShowSortMarker();
    // Only after a Map Now run can OK make Execute report a mapping.
    FMapped = true;
}

void TAutoMapFrm::gFieldsListTitleBtnClick(int Column)
{
    // As the mapping editor's grid: a column showing the ascending marker is
    // sorted descending, any other ascending; the marker then shows the order made.
    const bool descending = Column == FSortColumn && FSortAscending;
    // For example, clicking Source Field three times sorts it ascending, then descending, then
    // ascending again.
    FieldsList->Sort(Column, descending);
    FSortColumn = Column;
    FSortAscending = !descending;
    ShowSortMarker();
}

void TAutoMapFrm::ShowSortMarker()
{
    gFieldsList->horizontalHeader()->setSortIndicator(FSortColumn,
                                                      FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TAutoMapFrm::UpdateControls()
{
    // The name options only count when matching by names.
    const bool byNames = rbFieldNumbers->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{
             cbIngnoreCase, cbIgnoreSpecial, SpecialCharactersEdt, cbUseSourcePrefix, SourcePrefixEdt,
             cbUseSourceSuffix, SourceSuffixEdt, cbUseTargetPrefix, TargetPrefixEdt, cbUseTargetSuffix,
             TargetSuffixEdt})
        w->setEnabled(byNames);
    // The format box follows its check box in both match modes.
    cbDateFormats->setEnabled(cbSetDateFormat->isChecked());
}

QList<QWidget *> TAutoMapFrm::StoredControls() const
{
    // In the order they are stored; each under its name and ".Checked" or ".Text".
    return {rbNumbers,         cbSetDateFormat,   cbDeleteAllObjects, cbIgnoreSpecial,      cbIngnoreCase,
            cbUseSourcePrefix, cbUseSourceSuffix, cbUseTargetPrefix,  cbUseTargetSuffix,    cbDateFormats,
            SourcePrefixEdt,   SourceSuffixEdt,   SpecialCharactersEdt, TargetPrefixEdt,    TargetSuffixEdt,
            rbFieldNumbers};
}

// Must run after the controls hold their defaults, because each current value serves as the
// default for a key that is not stored; it ends by refreshing the enabled states.
void TAutoMapFrm::RestoreOptions()
{
    // What the controls show now is the default.
    for (QWidget *w : StoredControls()) {
        // QAbstractButton is tested first and covers both the radio buttons and the check boxes.
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            b->setChecked(fs.ReadBool(w->objectName() + QStringLiteral(".Checked"), b->isChecked()));
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setText(fs.ReadString(w->objectName() + QStringLiteral(".Text"), e->text()));
        else if (auto *c = qobject_cast<QComboBox *>(w))
            c->setCurrentText(fs.ReadString(w->objectName() + QStringLiteral(".Text"), c->currentText()));
    }
    UpdateControls();
}

void TAutoMapFrm::SaveOptions() const
{
    // Every stored control is written, enabled or not; when storage is switched off, nothing is
    // written.
    for (QWidget *w : StoredControls()) {
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            fs.WriteBool(w->objectName() + QStringLiteral(".Checked"), b->isChecked());
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            fs.WriteString(w->objectName() + QStringLiteral(".Text"), e->text());
        else if (auto *c = qobject_cast<QComboBox *>(w))
            fs.WriteString(w->objectName() + QStringLiteral(".Text"), c->currentText());
    }
}

void TAutoMapFrm::done(int Result)
{
    // Options are saved whenever a visible dialog closes, whatever the result, so Cancel keeps
    // changed options as well; closing a hidden dialog saves nothing.
    if (isVisible())
        SaveOptions();
    TDlgFrm::done(Result);
}
