#pragma once
// The mapping editor's target field list: one row per target field with its
// mapping rule as texts, the rules applied when rows are added or edited,
// the all-fields commands, clearing and automatic mapping, and the mapping
// check run before an import. No widgets: the grid and the mapping panel of
// the editor are views over this model.

#include "AutoMapUn.h"
#include "QelTypes.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

// Captions of the pick lists.
const QStringList &MappingTypeItems();  // "Not Mapped", "Mapped To", "Calculated", "SQL Function"
const QStringList &IfNullItems();       // "Ignore", "Reject", "Set To Default", "Abort"
const QStringList &IfErrorItems();      // "Reject", "Set To Null", "Set To Default", "Abort"
const QStringList &GridDateFormats();   // the grid column's 17 formats; the panel offers MappingDateFormats()

// A text with its line breaks (CR LF, CR or LF) turned into blanks, for values
// that are written on one script line.
QString SingleLine(const QString &S);

// One target field. The rule fields hold texts as they were entered or read
// ("Mapped to" after a drop, "Sql Function" from a script); readers compare
// them without regard to case.
struct TFieldRow {
    int No = 0;
    QString Field;
    QString DataType;
    int Length = 0;
    int Scale = 0;
    bool PK = false;
    bool Key = false;
    bool Mandatory = false;
    QString DBDefault;
    QString Comments;
    QString MappedTo;
    QString MappingType;
    QString Expression;
    QString DateFormat;
    QString IfNull;
    QString IfError;
    QString Default;
    int DefIndex = -1; // the field's entry in the editor's definitions; -1 when none
};

// Columns of the grid, in their order on screen.
enum TFieldsListColumn {
    fcNo, fcField, fcDataType, fcLength, fcScale, fcPK, fcKey, fcMandatory, fcDBDefault, fcComments,
    fcMappedTo, fcMappingType, fcExpression, fcDateFormat, fcIfNull, fcIfError, fcDefault, fcColumnCount
};

// The memory table behind the field grid. It is closed until a refresh
// opens it; closing it drops the rows. Every edit is posted at once: the
// edited row's mapping kind and source field reach its field definition
// (when one is attached) and posted() is emitted.
class TFieldsListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TFieldsListModel(QObject *Parent = nullptr);

    // The definitions that posted rows keep in step; not owned.
    void SetFieldDefs(TQELFieldDefs *Defs) { FDefs = Defs; }

    bool Active() const { return FActive; }
    void Open();
    void Close();
    int Count() const { return int(FRows.size()); }
    const TFieldRow &Row(int Index) const { return FRows.at(size_t(Index)); }
    const std::vector<TFieldRow> &Rows() const { return FRows; }
    int IndexOfNo(int No) const; // -1 when no row has that number

    // A new record's defaults: "Not Mapped" and If Error "Set To Null".
    static TFieldRow NewRecord();
    // Appends a row (opening the list), filling what is still empty: If Null
    // "Reject" for a primary key or not-null field, else "Ignore"; mapping
    // "Not Mapped"; If Error "Set To Null". Returns its index.
    int Append(TFieldRow Row);
    // Replaces an existing row and posts it; the insert rules do not apply.
    void Post(int Index, const TFieldRow &Row);

    // Edits every row: If Null or If Error (fcIfNull, fcIfError) := Value.
    void SetAll(TFieldsListColumn Column, const QString &Value);
    // Rows mapped to SourceName (without regard to case) become "Not Mapped"
    // with an empty MappedTo.
    void ClearMappingsTo(const QString &SourceName);
    // Every row becomes "Not Mapped"; MappedTo and the other values stay.
    void ClearAllMappings();
    // Applies the automatic mapping's proposals: the list is sorted by "No",
    // each proposal goes to the row of its target field; definitions named
    // like that field take its mapping, source field and date format.
    void ApplyAutoMap(const TAutoMapProposals &Proposals, bool SetDateFormat);

    // Reorders the rows on a column, texts compared case-sensitively.
    void SortOn(int Column, Qt::SortOrder Order);

    // QAbstractTableModel
    int rowCount(const QModelIndex &Parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &Parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &Index, int Role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role = Qt::EditRole) override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    // A row dragged to the source grid carries its field name.
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &Indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

    static QString ColumnTitle(int Column);
    static bool IsMapped(const TFieldRow &Row); // the upper-cased mapping is not "NOT MAPPED"

signals:
    void posted(int Index);

private:
    void SyncDef(const TFieldRow &Row);

    std::vector<TFieldRow> FRows;
    TQELFieldDefs *FDefs = nullptr;
    bool FActive = false;
};

// The row of a field definition: its database properties and its rules as captions.
TFieldRow FieldRowOf(const TQELFieldDef &D);

// The upper-cased names, each followed by one blank, of the definitions
// mapped (Mapped To) to source field Index; empty for an index without a
// source field.
QString MappedTargetsOfColumn(const TQELFieldDefs &Defs, const TFieldMaps &SourceFields, int Index);

// What the mapping check found.
struct TMappingCheck {
    bool AnythingMapped = false;
    QString Errors; // each message followed by CR LF
    // Field blocks of the configuration that name no column, as warnings
    // (each followed by CR LF); they do not stop a run.
    QString Warnings;
    // Why no run can start (no target table, no column left to write);
    // said in place of every other message.
    QString Refusal;
};
// Checks the rows in list order, and the filter, against the source fields
// a run will have. Without ShowErrors it stops at the first mapped field:
// only AnythingMapped counts then.
TMappingCheck CheckMappings(const std::vector<TFieldRow> &Rows, const TFieldMaps &SourceFields, const QString &Filter,
                            TDataTargetType TargetType, TTransformationType Transformation, bool UseOracleDirectPath,
                            bool ShowErrors);

// The box shown when nothing is mapped.
QString NothingMappedText();
