/*
 * Holds the pick-list captions and the model behind the target field grid, plus the mapping check.
 * Rows live in a vector. Every change goes through Post, which stores the row, copies its mapping
 * kind and source field into the attached definition, and emits dataChanged and posted. The bulk
 * commands (SetAll, ClearMappingsTo, ClearAllMappings, ApplyAutoMap) edit a copy of each row and
 * post it, so views and definitions follow each row in turn. SortOn reorders rows in place and
 * keeps persistent indexes. CheckMappings works on any row vector, apart from the model, and
 * collects its messages as CR LF lines.
 */
#include "ImpEdFieldsList.h"

#include "ImpEdSourceGrid.h"
#include "Parser.h"
#include "QELFieldRefs.h"
#include "QELScript.h"
#include "StyleManagerUn.h"
#include "qeltools.h"

#include <QMimeData>

#include <algorithm>

const QStringList &MappingTypeItems()
{
    static const QStringList items = {QStringLiteral("Not Mapped"), QStringLiteral("Mapped To"),
                                      QStringLiteral("Calculated"), QStringLiteral("SQL Function")};
    return items;
}

// Abort too: a configuration may hold it, and the rule box shows what it holds.
const QStringList &IfNullItems()
{
    static const QStringList items = {QStringLiteral("Ignore"), QStringLiteral("Reject"),
                                      QStringLiteral("Set To Default"), QStringLiteral("Abort")};
    return items;
}

const QStringList &IfErrorItems()
{
    static const QStringList items = {QStringLiteral("Reject"), QStringLiteral("Set To Null"),
                                      QStringLiteral("Set To Default"), QStringLiteral("Abort")};
    return items;
}

const QStringList &GridDateFormats()
{
    // The panel's list less its three day-first formats with a time.
    static const QStringList items = [] {
        QStringList l = MappingDateFormats();
        // The trailing blank in the prefix keeps the plain "DD/MM/YYYY" date and drops only the
        // formats that go on after it.
        l.removeIf([](const QString &F) { return F.startsWith(QLatin1String("DD/MM/YYYY ")); });
        return l;
    }();
    return items;
}

QString SingleLine(const QString &S)
{
    // Text without any break is returned as it is, without copying or scanning it again.
    if (!S.contains(QLatin1Char('\r')) && !S.contains(QLatin1Char('\n')))
        return S;
    QString r = S;
    // CR LF goes first so a pair becomes one blank: "a\r\nb" gives "a b", not "a  b".
    r.replace(QLatin1String("\r\n"), QLatin1String(" "));
    r.replace(QLatin1Char('\r'), QLatin1Char(' '));
    r.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return r;
}

// ---------------------------------------------------------------- the model

TFieldsListModel::TFieldsListModel(QObject *Parent) : QAbstractTableModel(Parent) {}

void TFieldsListModel::Open()
{
    // Only the flag changes: no rows are added and no reset is signalled, so Active() can be true
    // with zero rows.
    FActive = true;
}

void TFieldsListModel::Close()
{
    // Clearing inside begin/endResetModel makes attached views drop their rows; the attached
    // definitions stay attached.
    beginResetModel();
    FRows.clear();
    FActive = false;
    endResetModel();
}

int TFieldsListModel::IndexOfNo(int No) const
{
    // A linear search; if two rows share a number, the first one wins.
    for (size_t i = 0; i < FRows.size(); ++i)
        if (FRows[i].No == No)
            return int(i);
    return -1;
}

TFieldRow TFieldsListModel::NewRecord()
{
    TFieldRow r;
    // IfNull stays empty so Append can choose it from PK and Mandatory.
    r.MappingType = QStringLiteral("Not Mapped");
    r.IfError = QStringLiteral("Set To Null");
    return r;
}

int TFieldsListModel::Append(TFieldRow Row)
{
    // A primary key or not-null row with no If Null gets "Reject", and any other row gets
    // "Ignore"; a value that is already set is kept.
    if (Row.IfNull.isEmpty())
        Row.IfNull = Row.PK || Row.Mandatory ? QStringLiteral("Reject") : QStringLiteral("Ignore");
    if (Row.MappingType.isEmpty())
        Row.MappingType = QStringLiteral("Not Mapped");
    if (Row.IfError.isEmpty())
        Row.IfError = QStringLiteral("Set To Null");
    // Appending opens the list even if Open was never called.
    FActive = true;
    // The new row's index is the old count: with 3 rows, it returns 3.
    const int at = int(FRows.size());
    beginInsertRows(QModelIndex(), at, at);
    FRows.push_back(std::move(Row));
    endInsertRows();
    return at;
}

void TFieldsListModel::Post(int Index, const TFieldRow &Row)
{
    // An index out of range changes nothing and emits nothing.
    if (Index < 0 || Index >= Count())
        return;
    FRows[size_t(Index)] = Row;
    // SyncDef reads the stored copy, so the definition gets the values that were just written.
    SyncDef(FRows[size_t(Index)]);
    // All columns of the row are reported, because the posted row may differ in any field.
    emit dataChanged(index(Index, 0), index(Index, fcColumnCount - 1));
    emit posted(Index);
}

void TFieldsListModel::SyncDef(const TFieldRow &Row)
{
    // Nothing is synced without definitions or with a DefIndex of -1 or out of range; Format and
    // the other rules are never copied here.
    if (!FDefs || Row.DefIndex < 0 || size_t(Row.DefIndex) >= FDefs->size())
        return;
    TQELFieldDef &D = (*FDefs)[size_t(Row.DefIndex)];
    D.MappingType = MappingKindFromText(Row.MappingType);
    D.MappedTo = Row.MappedTo;
}

void TFieldsListModel::SetAll(TFieldsListColumn Column, const QString &Value)
{
    for (int i = 0; i < Count(); ++i) {
        // Each row is edited on a copy and posted on its own, so every row gets its own signals
        // and definition sync.
        TFieldRow r = FRows[size_t(i)];
        if (Column == fcIfNull)
            r.IfNull = Value;
        else if (Column == fcIfError)
            r.IfError = Value;
        else
            return;
        Post(i, r);
    }
}

void TFieldsListModel::ClearMappingsTo(const QString &SourceName)
{
    for (int i = 0; i < Count(); ++i) {
        // The match ignores case: "custno" clears rows mapped to "CUSTNO". An empty SourceName
        // matches rows whose MappedTo is empty.
        if (FRows[size_t(i)].MappedTo.compare(SourceName, Qt::CaseInsensitive) != 0)
            continue;
        TFieldRow r = FRows[size_t(i)];
        r.MappingType = QStringLiteral("Not Mapped");
        r.MappedTo.clear();
        Post(i, r);
    }
}

void TFieldsListModel::ClearAllMappings()
{
    for (int i = 0; i < Count(); ++i) {
        // MappedTo is kept, so through SyncDef the definition gets the Not Mapped kind but keeps
        // its old source field.
        TFieldRow r = FRows[size_t(i)];
        r.MappingType = QStringLiteral("Not Mapped");
        Post(i, r);
    }
}

void TFieldsListModel::ApplyAutoMap(const TAutoMapProposals &Proposals, bool SetDateFormat)
{
    // The sort comes first, so the indexes found below are those of the sorted order that Post
    // uses.
    SortOn(fcNo, Qt::AscendingOrder);
    // Proposals go to the rows of their target fields, whatever order either is in.
    for (const TAutoMapProposal &p : Proposals) {
        int i = 0;
        // The name must match exactly, including case; the first matching row is taken, and a
        // proposal with no row is skipped.
        while (i < Count() && FRows[size_t(i)].Field != p.TargetField)
            ++i;
        if (i == Count())
            continue;
        TFieldRow r = FRows[size_t(i)];
        r.MappedTo = p.SourceField;
        // A proposal with a blank source empties MappedTo and turns the row to "Not Mapped".
        r.MappingType = IsBlankText(r.MappedTo) ? QStringLiteral("Not Mapped") : QStringLiteral("Mapped To");
        if (SetDateFormat)
            r.DateFormat = p.DateFormat;
        // Post syncs only the DefIndex definition, and only kind and source. The loop below
        // reaches every definition with this name and also carries the date format.
        Post(i, r);
        if (!FDefs)
            continue;
        // Format is written even without SetDateFormat; it then gets the row's existing date
        // format.
        for (TQELFieldDef &D : *FDefs)
            if (D.Name == r.Field) {
                D.MappingType = MappingKindFromText(r.MappingType);
                D.MappedTo = r.MappedTo;
                D.Format = r.DateFormat;
            }
    }
}

namespace {

// Any column outside the enum gives an invalid QVariant.
QVariant cellValue(const TFieldRow &R, int Column)
{
    switch (Column) {
    case fcNo: return R.No;
    case fcField: return R.Field;
    case fcDataType: return R.DataType;
    case fcLength: return R.Length;
    case fcScale: return R.Scale;
    case fcPK: return R.PK;
    case fcKey: return R.Key;
    case fcMandatory: return R.Mandatory;
    case fcDBDefault: return R.DBDefault;
    case fcComments: return R.Comments;
    case fcMappedTo: return R.MappedTo;
    case fcMappingType: return R.MappingType;
    case fcExpression: return R.Expression;
    case fcDateFormat: return R.DateFormat;
    case fcIfNull: return R.IfNull;
    case fcIfError: return R.IfError;
    case fcDefault: return R.Default;
    }
    return {};
}

// Only the seven rule columns give a pointer; flags and setData use this to decide what can be
// edited.
QString *textField(TFieldRow &R, int Column)
{
    switch (Column) {
    case fcMappedTo: return &R.MappedTo;
    case fcMappingType: return &R.MappingType;
    case fcExpression: return &R.Expression;
    case fcDateFormat: return &R.DateFormat;
    case fcIfNull: return &R.IfNull;
    case fcIfError: return &R.IfError;
    case fcDefault: return &R.Default;
    }
    return nullptr;
}

bool isBoolColumn(int Column) { return Column == fcPK || Column == fcKey || Column == fcMandatory; }

// The memory table sorts texts by code, not by the locale.
bool lessOn(const TFieldRow &A, const TFieldRow &B, int Column)
{
    // The type is taken from A's value; both values come from the same column, so B has the same
    // type.
    const QVariant a = cellValue(A, Column), b = cellValue(B, Column);
    if (a.typeId() == QMetaType::QString)
        return a.toString().compare(b.toString(), Qt::CaseSensitive) < 0;
    if (a.typeId() == QMetaType::Bool)
        return !a.toBool() && b.toBool();
    // The columns left here are the integer ones: No, Length and Scale.
    return a.toInt() < b.toInt();
}

} // namespace

void TFieldsListModel::SortOn(int Column, Qt::SortOrder Order)
{
    if (Column < 0 || Column >= fcColumnCount)
        return;
    // A layout change is used instead of a reset, so selections and the current cell survive
    // through the persistent indexes.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // order holds the original row indexes; stable_sort keeps equal rows in their previous order.
    std::vector<int> order(FRows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        // Descending order swaps the arguments instead of reversing the result, so equal rows
        // still keep their previous order.
        return Order == Qt::AscendingOrder ? lessOn(FRows[size_t(a)], FRows[size_t(b)], Column)
                                           : lessOn(FRows[size_t(b)], FRows[size_t(a)], Column);
    });
    std::vector<TFieldRow> sorted;
    sorted.reserve(FRows.size());
    std::vector<int> newPos(FRows.size());
    for (size_t i = 0; i < order.size(); ++i) {
        sorted.push_back(std::move(FRows[size_t(order[i])]));
        // newPos maps each old row to its new one: order {2,0,1} gives newPos[2]=0, newPos[0]=1
        // and newPos[1]=2.
        newPos[size_t(order[i])] = int(i);
    }
    FRows = std::move(sorted);
    QModelIndexList after;
    for (const QModelIndex &i : before)
        after << index(newPos[size_t(i.row())], i.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int TFieldsListModel::rowCount(const QModelIndex &Parent) const
{
    // A flat table: no valid parent has children.
    return Parent.isValid() ? 0 : Count();
}

int TFieldsListModel::columnCount(const QModelIndex &Parent) const
{
    return Parent.isValid() ? 0 : fcColumnCount;
}

bool TFieldsListModel::IsMapped(const TFieldRow &Row)
{
    // Only the text "not mapped", in any case, counts as unmapped; an empty MappingType counts as
    // mapped.
    return Row.MappingType.toUpper() != QLatin1String("NOT MAPPED");
}

QVariant TFieldsListModel::data(const QModelIndex &Index, int Role) const
{
    if (!Index.isValid() || Index.row() >= Count())
        return {};
    const TFieldRow &r = FRows[size_t(Index.row())];
    const int c = Index.column();
    switch (Role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // The boolean columns show only a checkbox: the display role gives no "true" or "false"
        // text, while the edit role still gives the value.
        if (isBoolColumn(c))
            return Role == Qt::EditRole ? cellValue(r, c) : QVariant();
        return cellValue(r, c);
    case Qt::CheckStateRole:
        if (isBoolColumn(c))
            return cellValue(r, c).toBool() ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole:
        // Every column of a mapped row gets the same distinct text colour.
        if (IsMapped(r))
            return ColorFromBgr(0xFF0000);
        return {};
    case Qt::TextAlignmentRole:
        if (c == fcNo || c == fcLength || c == fcScale)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        // The long free-text columns show their full text as a tooltip.
        if (c == fcExpression || c == fcDefault || c == fcComments || c == fcDBDefault)
            return cellValue(r, c).toString();
        return {};
    }
    return {};
}

bool TFieldsListModel::setData(const QModelIndex &Index, const QVariant &Value, int Role)
{
    if (!Index.isValid() || Index.row() >= Count())
        return false;
    TFieldRow r = FRows[size_t(Index.row())];
    const int c = Index.column();
    // Key is the only boolean column that can be changed. A checkbox click sends CheckStateRole
    // with an int, and an editor sends a bool; PK and Mandatory are refused.
    if (c == fcKey && (Role == Qt::CheckStateRole || Role == Qt::EditRole)) {
        r.Key = Role == Qt::CheckStateRole ? Value.toInt() == Qt::Checked : Value.toBool();
    } else if (QString *field = textField(r, c); field && Role == Qt::EditRole) {
        *field = Value.toString();
    } else {
        return false;
    }
    // Every accepted edit is posted from a copy, so the definition and posted() follow it.
    Post(Index.row(), r);
    return true;
}

QString TFieldsListModel::ColumnTitle(int Column)
{
    // The array is indexed by the enum, so its titles must keep the column order.
    static const char *const titles[fcColumnCount] = {
        "No", "Field", "Data Type", "Size/Precision", "Scale", "Pk", "Key", "Not Null", "DB Default",
        "Comments", "Mapped To", "Mapping Type", "Calculation", "Date Format", "If Null", "If Error", "Default"};
    return Column >= 0 && Column < fcColumnCount ? QString::fromLatin1(titles[Column]) : QString();
}

QVariant TFieldsListModel::headerData(int Section, Qt::Orientation Orientation, int Role) const
{
    // The vertical header and the other roles fall back to the base class.
    if (Orientation == Qt::Horizontal && Role == Qt::DisplayRole)
        return ColumnTitle(Section);
    return QAbstractTableModel::headerData(Section, Orientation, Role);
}

Qt::ItemFlags TFieldsListModel::flags(const QModelIndex &Index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(Index);
    if (!Index.isValid())
        return f;
    f |= Qt::ItemIsDragEnabled;
    if (Index.column() == fcKey)
        f |= Qt::ItemIsUserCheckable;
    // The row is used only to test the column, so a default row is enough.
    TFieldRow dummy;
    if (textField(dummy, Index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

QStringList TFieldsListModel::mimeTypes() const
{
    return {QLatin1String(kTargetFieldMime)};
}

QMimeData *TFieldsListModel::mimeData(const QModelIndexList &Indexes) const
{
    // Only the first index's row is carried; an empty list gives no data.
    if (Indexes.isEmpty() || Indexes.first().row() >= Count())
        return nullptr;
    auto *m = new QMimeData;
    m->setData(QLatin1String(kTargetFieldMime), FRows[size_t(Indexes.first().row())].Field.toUtf8());
    return m;
}

// ---------------------------------------------------------------- rules over the rows

QString MappedTargetsOfColumn(const TQELFieldDefs &Defs, const TFieldMaps &SourceFields, int Index)
{
    if (Index < 0 || size_t(Index) >= SourceFields.size())
        return {};
    // Both sides are upper-cased, so "CustNo" matches "CUSTNO". The result keeps a trailing blank,
    // as in "ID NAME ".
    const QString name = AnsiToWide(SourceFields[size_t(Index)].Name).toUpper();
    QString result;
    for (const TQELFieldDef &D : Defs)
        if (D.MappingType == mtMappedTo && D.MappedTo.toUpper() == name)
            result += D.Name.toUpper() + QLatin1Char(' ');
    return result;
}

QString NothingMappedText()
{
    return QStringLiteral("You have not mapped anything.\r\n"
                          "Please map fields of target table to the source file/table.\r\n"
                          "You may use drag and drop or auto map feature.");
}

TFieldRow FieldRowOf(const TQELFieldDef &D)
{
    // DefIndex is left at -1, so posting this row reaches no definition until a caller sets it.
    TFieldRow r = TFieldsListModel::NewRecord();
    r.No = D.No;
    r.PK = D.PK;
    r.Field = D.Name;
    r.Length = D.Length;
    r.DataType = D.DataType;
    r.Mandatory = D.Mandatory;
    r.Scale = D.Scale;
    r.DBDefault = D.DBDefault;
    r.Default = D.Default;
    r.Expression = D.Expression;
    r.MappedTo = D.MappedTo;
    r.MappingType = MappingKindText(D.MappingType);
    r.IfError = ErrorActionText(D.IfError);
    r.DateFormat = D.Format;
    r.IfNull = NullActionText(D.IfNull);
    r.Comments = D.Comments;
    r.Key = D.Key;
    return r;
}

TMappingCheck CheckMappings(const std::vector<TFieldRow> &Rows, const TFieldMaps &SourceFields, const QString &Filter,
                            TDataTargetType TargetType, TTransformationType Transformation, bool UseOracleDirectPath,
                            bool ShowErrors)
{
    // A run matches MappedTo to the source field names as the text stands, in any case.
    const auto isSourceField = [&](const QString &Name) { return SourceFieldIndex(SourceFields, Name) >= 0; };
    // What every evaluation of an expression meets, its source fields named as a run names them.
    TExprParser parser;
    // A calculation has its field references compiled against the source fields before parsing; a
    // script expression is parsed as written.
    const auto expressionError = [&](const QString &Expression, bool FieldRefs) {
        return parser.SyntaxError(FieldRefs ? CompileFieldRefs(Expression, SourceFields) : Expression);
    };
    TMappingCheck result;
    // fields counts the rows looked at; mappedKeys counts the key rows that are mapped.
    int fields = 0, mappedKeys = 0;
    const auto add = [&](const QString &Message) { result.Errors += Message + QLatin1String("\r\n"); };
    for (const TFieldRow &r : Rows) {
        ++fields;
        const QString M = r.MappingType.toUpper();
        const QString &F = r.Field;
        if (M != QLatin1String("NOT MAPPED")) {
            result.AnythingMapped = true;
            if (r.Key)
                ++mappedKeys;
            if (!ShowErrors)
                break;
        }
        // SQL functions are refused for SQL Server, and for Oracle only when loading by direct
        // path.
        if (M == QLatin1String("SQL FUNCTION") && TargetType == dtSqlServer)
            add(QStringLiteral("Using of Sql Functions is not implemented for Ms Sql Server. Target field: ") + F);
        if (M == QLatin1String("SQL FUNCTION") && TargetType == dtOracle && UseOracleDirectPath)
            add(QStringLiteral("Sql Functions works only for the conventional path loading. Target field: ") + F);
        // The else-if gives a blank MappedTo one message, not a second one for an unknown source.
        if (M == QLatin1String("MAPPED TO") && IsBlankText(r.MappedTo))
            add(QStringLiteral("Target field: ") + F + QStringLiteral(" must be mapped to a source field"));
        else if (M == QLatin1String("MAPPED TO") && !isSourceField(r.MappedTo))
            add(UnknownSourceFieldText(F, r.MappedTo));
        // The kind comes from the control-trimmed caption, while M compares the raw caption in
        // upper case.
        const TMappingType kind = MappingKindFromText(TrimCtl(r.MappingType));
        if (M == QLatin1String("CALCULATED") && IsBlankText(r.Expression))
            add(QStringLiteral("Target field: ") + F + QStringLiteral(" must have calculation assigned"));
        else if (kind == mtCalculated || kind == mtScript)
            if (const QString e = expressionError(r.Expression, kind == mtCalculated); !e.isEmpty())
                add(QStringLiteral("Target field: ") + F + QStringLiteral(" can't calculate expression ") +
                    r.Expression + QStringLiteral(": ") + e);
        // A date or time column needs no Format: the run reads ISO 8601 and
        // the locale's short date, and refuses anything else record by record.
        if (M == QLatin1String("NOT MAPPED") && r.Key && Transformation != ttADD)
            add(QStringLiteral("Target field: ") + F +
                QStringLiteral(" which is a part of Update Key must be mapped to a source field"));
        if (M == QLatin1String("SQL FUNCTION") && r.Key && Transformation != ttADD)
            add(QStringLiteral("Target field: ") + F +
                QStringLiteral(" which is a part of Update Key can not be mapped to a SQL FUNCTION"));
    }
    // A filter that cannot be evaluated ends the run at its first record.
    if (ShowErrors && !IsBlankText(Filter))
        if (const QString e = expressionError(Filter, true); !e.isEmpty())
            add(QStringLiteral("Cannot execute filter ") + Filter + QLatin1Char(' ') + e);
    // Three of three rows mapped as keys triggers this. An empty row list also does (0 == 0),
    // along with the update-key message below.
    if ((Transformation == ttADDONLY || Transformation == ttADDUPDATE || Transformation == ttUPDATE) &&
        fields == mappedKeys)
        add(QStringLiteral("Can't use all fields for Update/Add New "));
    // Every transformation but ttADD needs at least one mapped key row.
    if (Transformation != ttADD && mappedKeys == 0)
        add(QStringLiteral("Please specify update key "));
    return result;
}
