#pragma once
// The automatic mapping dialog: proposes a source field (and a date format)
// for every target field, by position or by names compared after a chosen
// normalisation, and lets the user correct the proposals in a grid.
//
// The caller creates it (owner: the mapping editor), may hide
// cbDeleteAllObjects, and calls Execute with its target field definitions and
// source field list (both are read, neither is changed). Execute is True only
// when "Map Now" was used and the dialog was closed with OK; then the caller
// reads Proposals() (in No order) and applies each one to the target field
// whose name is its TargetField, taking its DateFormat only when
// cbSetDateFormat is ticked. Cancel, Esc and the close box apply nothing.
// The caller deletes the dialog. The options and the window position are kept
// under "AutoMapFrm\".

#include "DgUn.h"
#include "QelTypes.h"

#include <QAbstractTableModel>

#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

// The date formats of the mapping panel's list, in its order (twenty, with
// "YYYYMMDD" twice): the mapping editor's date format box and "Set Date
// Format to" offer the same.
const QStringList &MappingDateFormats();

// A field name as the automatic mapping compares it: upper-cased when
// IgnoreCase (prefix and suffix too), then the prefix removed once when the
// name starts with it exactly, then the suffix once, then every character of
// SpecialChars deleted. An empty prefix or suffix removes nothing.
QString NormalizeFieldName(bool IgnoreCase, bool UsePrefix, bool UseSuffix, bool IgnoreSpecial, QString Prefix,
                           QString Suffix, QString Name, const QString &SpecialChars);

struct TAutoMapOptions {
    bool ByNames = false; // else by position
    bool IgnoreCase = false;
    bool IgnoreSpecial = false;
    QString SpecialCharacters;
    bool UseSourcePrefix = true, UseSourceSuffix = true;
    QString SourcePrefix = QStringLiteral("["), SourceSuffix = QStringLiteral("]");
    bool UseTargetPrefix = false, UseTargetSuffix = false;
    QString TargetPrefix, TargetSuffix;
    bool SetDateFormat = false;
    QString DateFormat;
};

struct TAutoMapProposal {
    int No = 0; // the target field's position, from 1
    QString SourceField; // as the source lists it; empty: none
    QString TargetField;
    QString DateFormat;
};
using TAutoMapProposals = std::vector<TAutoMapProposal>;

// One proposal per target field, in the order of the definitions. By names,
// the last matching source field wins; two names that both normalise to
// nothing match too.
TAutoMapProposals AutoMapProposals(const TQELFieldDefs &FieldDefs, const TFieldMaps &FieldMaps,
                                   const TAutoMapOptions &Options);

// Sorts stably on a grid column (0 No, 1 Source Field, 2 Target Fields,
// 3 Date Format); texts compare case-sensitively.
void SortProposals(TAutoMapProposals &Proposals, int Column, bool Descending);

// The proposals as the grid shows them: "Source Field" and "Date Format" editable.
class TAutoMapModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum { colNo, colSourceField, colTargetField, colDateFormat, colCount };
    using QAbstractTableModel::QAbstractTableModel;

    const TAutoMapProposals &Proposals() const { return FProposals; }
    void SetProposals(TAutoMapProposals Proposals);
    void Sort(int Column, bool Descending);

    int rowCount(const QModelIndex &Parent = {}) const override;
    int columnCount(const QModelIndex &Parent = {}) const override;
    QVariant data(const QModelIndex &Index, int Role) const override;
    bool setData(const QModelIndex &Index, const QVariant &Value, int Role) override;
    Qt::ItemFlags flags(const QModelIndex &Index) const override;
    QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

private:
    TAutoMapProposals FProposals;
};

class TAutoMapFrm : public TDlgFrm {
    Q_OBJECT
public:
    explicit TAutoMapFrm(QWidget *Owner = nullptr);

    bool Execute(const TQELFieldDefs &FieldDefs, const TFieldMaps &FieldMaps);
    // The proposals after "Map Now", as corrected in the grid; in No order after OK.
    const TAutoMapProposals &Proposals() const { return FieldsList->Proposals(); }
    bool Mapped() const { return FMapped; }
    TAutoMapOptions Options() const;

    QGroupBox *gbOptions;
    QRadioButton *rbNumbers, *rbFieldNumbers;
    QCheckBox *cbIngnoreCase, *cbIgnoreSpecial, *cbUseSourcePrefix, *cbUseSourceSuffix, *cbUseTargetPrefix,
        *cbUseTargetSuffix, *cbSetDateFormat, *cbDeleteAllObjects;
    QLineEdit *SpecialCharactersEdt, *SourcePrefixEdt, *SourceSuffixEdt, *TargetPrefixEdt, *TargetSuffixEdt;
    QComboBox *cbDateFormats;
    QPushButton *GoButton; // "Map Now"
    QTableView *gFieldsList;
    TAutoMapModel *FieldsList;

    void GoButtonClick();
    void gFieldsListTitleBtnClick(int Column);

    void done(int Result) override;

private:
    QList<QWidget *> StoredControls() const;
    void RestoreOptions();
    void SaveOptions() const;
    void UpdateControls();
    void ShowSortMarker();

    const TQELFieldDefs *FFieldDefs = nullptr;
    const TFieldMaps *FFieldMaps = nullptr;
    bool FMapped = false;
    QStringList FSourceNames; // the source column's pick list
    // The column showing the sort marker and whether it is the ascending one.
    int FSortColumn = TAutoMapModel::colNo;
    bool FSortAscending = true;
};
