// The mapping editor's frame: layout, the target field list and the mapping
// panel. The source side is in ImpEdSource.cpp, the script, files, runs and
// the log pages in ImpEdScript.cpp.

#include "ImpEdUnit.h"

#include "DMToolsUn.h"
#include "DataPreviewUn.h"
#include "ExEdUn.h"
#include "FileNameEdit.h"
#include "ImpEdInternal.h"
#include "QELImporter.h"
#include "QELScript.h"
#include "ReaderPropUn.h"
#include "SqlEditorUn.h"
#include "StyleManagerUn.h"
#include "UiPrompts.h"
#include "qelProgrUn.h"
#include "qelDataReaderUn.h"
#include "qeltools.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

namespace {

// Finds a caption without regard to case; -1 when the list lacks it.
int findCaption(const QComboBox *Box, const QString &Text)
{
    // Scans the items in order and returns the first whose whole caption equals the text in any
    // letter case, so with duplicate captions the earliest index wins; "mapped to" finds an item
    // "Mapped to".
    for (int i = 0; i < Box->count(); ++i)
        if (Box->itemText(i).compare(Text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Shows a row's text in a combo box without ever writing it back: a list
// box shows the matching item (any letter case) or nothing.
void showInCombo(QComboBox *Box, const QString &Text)
{
    // Editable boxes (Mapped To, date format) accept text that is not in their list, so the text
    // goes into the edit field as it is rather than being looked up.
    if (Box->isEditable()) {
        Box->setEditText(Text);
        return;
    }
    // For a list box a -1 from findCaption clears the selection, so an empty or unknown value
    // shows a blank box instead of the caption left over from the previous row.
    Box->setCurrentIndex(findCaption(Box, Text));
}

// Pick-list cells of the field grid. A list the user did not change writes
// nothing back, so a row keeps its text ("Mapped to", "Sql Function").
class TPickListDelegate : public QStyledItemDelegate {
public:
    // The item callback is called each time an editor opens, so the list reflects the current
    // state; for Mapped To it reads cbVariables, including names added for the current row.
    TPickListDelegate(std::function<QStringList()> Items, bool Editable, QObject *Parent)
        : QStyledItemDelegate(Parent), FItems(std::move(Items)), FEditable(Editable)
    {
    }
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        // The box is created with the view's parent widget, and the view destroys it when editing
        // ends.
        auto *box = new QComboBox(Parent);
        box->setEditable(FEditable);
        box->addItems(FItems());
        box->setFrame(false);
        return box;
    }
    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override
    {
        auto *box = static_cast<QComboBox *>(Editor);
        showInCombo(box, Index.data(Qt::EditRole).toString());
        // The shown index and text are stored on the editor itself, not in the delegate, because
        // one const delegate serves every row; setModelData compares against them to tell whether
        // the user changed anything.
        box->setProperty("shownIndex", box->currentIndex());
        box->setProperty("shownText", box->currentText());
    }
    void setModelData(QWidget *Editor, QAbstractItemModel *Model, const QModelIndex &Index) const override
    {
        auto *box = static_cast<QComboBox *>(Editor);
        // Editable lists write back only when the text differs from what was shown. List boxes
        // skip an unchanged index, and also skip -1, which is what a row whose value is not in the
        // list shows until the user picks something. A row holding "mapped to" opens on "Mapped
        // to", and closing it unchanged keeps the lower-case text.
        if (FEditable ? box->currentText() == box->property("shownText").toString()
                      : box->currentIndex() == box->property("shownIndex").toInt() || box->currentIndex() < 0)
            return;
        // The caption is written, so a list choice stores the list's own spelling.
        Model->setData(Index, box->currentText(), Qt::EditRole);
    }

private:
    std::function<QStringList()> FItems;
    bool FEditable;
};

// The "Calculation" cell: a text edit with an ellipsis that opens the
// expression editor.
class TEllipsisDelegate : public QStyledItemDelegate {
public:
    // The callback runs after the cell has committed its text and closed.
    TEllipsisDelegate(std::function<void()> Button, QObject *Parent)
        : QStyledItemDelegate(Parent), FButton(std::move(Button))
    {
    }
    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option,
                          const QModelIndex &Index) const override
    {
        // The base delegate makes the editor it would make for the cell's data; only a QLineEdit
        // gets the ellipsis, and any other editor is returned unchanged.
        QWidget *w = QStyledItemDelegate::createEditor(Parent, Option, Index);
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            QAction *a = edit->addAction(edit->style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                         QLineEdit::TrailingPosition);
            a->setToolTip(QStringLiteral("Expression Editor"));
            // commitData and closeEditor are non-const signals, so the const method casts away
            // const to emit them; the callback is copied into the lambda for the same connection.
            auto button = FButton;
            auto *self = const_cast<TEllipsisDelegate *>(this);
            QObject::connect(a, &QAction::triggered, edit, [self, edit, button] {
                // The order is commit, close, then open the dialog: the expression editor reads
                // the row's Expression from the model, so the text just typed into the cell must
                // reach the model first.
                emit self->commitData(edit);
                emit self->closeEditor(edit);
                button();
            });
        }
        return w;
    }

private:
    std::function<void()> FButton;
};

// The tool tip repeats the text. The object name is what findChild looks up; HideStandaloneParts
// uses it this way for the separators. Owner becomes the action's parent.
QAction *newAction(QObject *Owner, const QString &Name, const QString &Text, const QIcon &Icon = QIcon())
{
    auto *a = new QAction(Icon, Text, Owner);
    a->setObjectName(Name);
    a->setToolTip(Text);
    return a;
}

// Takes the icon from the application's current style rather than from the shared image list.
QIcon stdIcon(QStyle::StandardPixmap P)
{
    return QApplication::style()->standardIcon(P);
}

} // namespace

// ---------------------------------------------------------------- creation

TImpEdFrm::TImpEdFrm(QWidget *Owner) : QWidget(Owner)
{
    // The model is created and bound to FFieldDefs before BuildLayout, because BuildTargetPage
    // hands it to gFieldsList and builds delegates around it.
    setObjectName(QStringLiteral("ImpEdFrm"));
    FieldsList = new TFieldsListModel(this);
    FieldsList->setObjectName(QStringLiteral("FieldsList"));
    FieldsList->SetFieldDefs(&FFieldDefs);
    FReader = std::make_unique<TDataReader>();
    // Each row the reader delivers goes to OnReaderRow; the lambda captures this.
    FReader->onSetData = [this](const TTrValues &Values) { OnReaderRow(Values); };
    FReader->WriteRejected = false;
    FReader->CountFirst = false;
    // The dialogs are reached through replaceable std::function hooks; the callers check for an
    // empty hook. Each hook gets the frame and an in/out value, and returns false when the user
    // cancels.
    EditTargetOptions = [](TImpEdFrm &F, TTargetSettings &S) {
        return TTargetOptFrm::EditTargetSettings(&F, F.GetTheme(), S, F.DisableTargetDB, F.UpdateTablesList);
    };
    EditSourceOptions = [](TImpEdFrm &F, TReaderConnection &R) {
        return TReaderPropFrm::EditSourceConnection(&F, F.GetTheme(), R, F.DisableODBCDataSource, F.UpdateTablesList,
                                                    &F.JvNavPaneStyleManager);
    };
    ShowAutoMap = [](TImpEdFrm &F, TAutoMapProposals &Proposals, bool &SetDateFormat) {
        TAutoMapFrm dlg(&F);
        // The delete-all-objects option is hidden.
        dlg.cbDeleteAllObjects->hide();
        // Execute receives the target field definitions and the source fields. On cancel the
        // lambda returns before touching Proposals or SetDateFormat.
        if (!dlg.Execute(F.FFieldDefs, F.FSourceFields))
            return false;
        Proposals = dlg.Proposals();
        SetDateFormat = dlg.cbSetDateFormat->isChecked();
        return true;
    };
    ShowExpressionEditor = [](TImpEdFrm &F, QString &Expression, const QStringList &SourceFields) {
        TExpressionFrm dlg(&F);
        dlg.ExEdt->setText(Expression);
        dlg.lbVariables->addItems(SourceFields);
        // Expression is overwritten only when the dialog returns mrOk, so on cancel the caller
        // keeps its text.
        if (dlg.exec() != mrOk)
            return false;
        Expression = dlg.ExEdt->text();
        return true;
    };
    // Setup configures the dialog's own importer before exec. Preview uses the data preview
    // dialog; a run uses the progress dialog.
    RunEngineDialog = [](TImpEdFrm &F, const std::function<void(tQELImporter &)> &Setup, bool Preview) {
        if (Preview) {
            TDataPreviewFrm dlg(&F);
            Setup(dlg.QELImp);
            dlg.exec();
        } else {
            TProgresFrm dlg(&F);
            Setup(dlg.QELImp);
            dlg.exec();
        }
    };
    // ConnectCommands binds actions and widgets that BuildLayout creates, including the source
    // panel's actions, so it must come second. FBuilt is set after both, so eventFilter lets
    // events through untouched while filters are being installed.
    BuildLayout();
    ConnectCommands();
    FBuilt = true;
    SetTheme(nptStandard);
    resize(980, 528);
}

TImpEdFrm::~TImpEdFrm()
{
    // The reader is stopped first, because its onSetData callback captures this frame.
    FReader->Stop();
}

void TImpEdFrm::BuildLayout()
{
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    tbTarget = new QToolBar(this);
    tbTarget->setObjectName(QStringLiteral("tbTarget"));
    tbTarget->setIconSize(QSize(16, 16));
    tbTarget->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The toolbar icons come from the shared image list in dmTools.
    const TImageList &img = dmTools().Images;
    tbTargetProperties = newAction(this, QStringLiteral("tbTargetProperties"), QStringLiteral("Data Target Options"),
                                   img.Icon(tiProperties));
    tbOpen = newAction(this, QStringLiteral("tbOpen"), QStringLiteral("Open"), img.Icon(tiOpen));
    tbSave = newAction(this, QStringLiteral("tbSave"), QStringLiteral("Save"), img.Icon(tiSave));
    tbSaveAs = newAction(this, QStringLiteral("tbSaveAs"), QStringLiteral("Save As"), img.Icon(tiSaveAs));
    tbSaveToDB = newAction(this, QStringLiteral("tbSaveToDB"), QStringLiteral("Save to the Repository"),
                           img.Icon(tiSaveToDb));
    ToolButton6 = newAction(this, QStringLiteral("ToolButton6"), QStringLiteral("Refresh Fields List"),
                            img.Icon(tiRefresh));
    tbCheckScript = newAction(this, QStringLiteral("tbCheckScript"), QStringLiteral("Check Script"),
                              img.Icon(tiCheckScript));
    tbDataPreview = newAction(this, QStringLiteral("tbDataPreview"), QStringLiteral("Data Preview"),
                              img.Icon(tiDataPreview));
    tbShowMapping = newAction(this, QStringLiteral("tbShowMapping"), QStringLiteral("Show/Hide Mapping panel"),
                              img.Icon(tiShowMapping));
    tbShowMapping->setCheckable(true);
    tbShowMapping->setChecked(true);
    ToolButton11 = newAction(this, QStringLiteral("ToolButton11"), QStringLiteral("Import"), img.Icon(tiRun));
    // Every button first shows its full caption beside its icon; the six lines after it replace
    // the longer ones with short labels, and the tool tips keep the full text.
    for (QAction *a : {tbTargetProperties, tbOpen, tbSave, tbSaveAs, tbSaveToDB, ToolButton6, tbCheckScript,
                       tbDataPreview, tbShowMapping, ToolButton11})
        a->setIconText(a->text());
    tbOpen->setIconText(QStringLiteral("Open"));
    tbSaveAs->setIconText(QStringLiteral("Save As"));
    tbSaveToDB->setIconText(QStringLiteral("Repository"));
    ToolButton6->setIconText(QStringLiteral("Refresh"));
    tbShowMapping->setIconText(QStringLiteral("Mapping Panel"));
    tbTargetProperties->setIconText(QStringLiteral("Target"));

    pmOpen = new QMenu(this);
    pmOpen->setObjectName(QStringLiteral("pmOpen"));
    // Pointers to the five members f1..f5 let one loop create them. They start with empty text,
    // and pmOpenPopup runs on aboutToShow to fill them.
    QAction **recent[] = {&f1, &f2, &f3, &f4, &f5};
    for (int i = 0; i < 5; ++i) {
        *recent[i] = newAction(pmOpen, QStringLiteral("f%1").arg(i + 1), QString());
        pmOpen->addAction(*recent[i]);
    }
    tbOpen->setMenu(pmOpen);

    tbTarget->addAction(tbTargetProperties);
    // The separators get object names so HideStandaloneParts can find and hide them by name.
    tbTarget->addSeparator()->setObjectName(QStringLiteral("ToolButton12"));
    tbTarget->addAction(tbOpen);
    // The button for an action exists only after addAction. MenuButtonPopup makes a click on the
    // button run tbOpen, while its arrow opens the recent-file menu.
    if (auto *b = qobject_cast<QToolButton *>(tbTarget->widgetForAction(tbOpen)))
        b->setPopupMode(QToolButton::MenuButtonPopup);
    tbTarget->addAction(tbSave);
    tbTarget->addAction(tbSaveAs);
    tbTarget->addAction(tbSaveToDB);
    tbSaveToDB->setVisible(false); // nothing in this system takes scripts into a repository
    tbTarget->addSeparator()->setObjectName(QStringLiteral("ToolButton4"));
    tbTarget->addAction(ToolButton6);
    tbTarget->addAction(tbCheckScript);
    tbTarget->addAction(tbDataPreview);
    tbTarget->addAction(tbShowMapping);
    tbTarget->addSeparator()->setObjectName(QStringLiteral("ToolButton3"));
    tbTarget->addAction(ToolButton11);
    main->addWidget(tbTarget);

    TB = new QTabBar(this);
    TB->setObjectName(QStringLiteral("TB"));
    TB->setDrawBase(true);
    TB->setExpanding(false);
    // Tab order matters: UpdateTargetCaption rewrites tab 0 with the table name, and
    // HideStandaloneParts hides every tab from index 1 on.
    for (const char *t : {"Target Table:", "SQL", "Template", "Transformation Log", "Rejected Records"})
        TB->addTab(QString::fromLatin1(t));
    main->addWidget(TB);

    // One stacked page per tab. The stretch factor 1 gives the page all spare height under the
    // toolbar and tab bar.
    PCTarget = new QStackedWidget(this);
    PCTarget->setObjectName(QStringLiteral("PCTarget"));
    main->addWidget(PCTarget, 1);

    // The target page is built first, so it is page 0 of the stack.
    BuildTargetPage();
    BuildOtherPages();
}

void TImpEdFrm::BuildTargetPage()
{
    tsDataTarget = new QWidget(PCTarget);
    tsDataTarget->setObjectName(QStringLiteral("tsDataTarget"));
    PCTarget->addWidget(tsDataTarget);
    auto *l = new QVBoxLayout(tsDataTarget);
    l->setContentsMargins(0, 0, 0, 0);
    spTarget = new QSplitter(Qt::Vertical, tsDataTarget);
    spTarget->setObjectName(QStringLiteral("spTarget"));
    spTarget->setChildrenCollapsible(false);
    l->addWidget(spTarget);

    auto *upper = new QWidget(spTarget);
    auto *ul = new QHBoxLayout(upper);
    ul->setContentsMargins(0, 0, 0, 0);
    ul->setSpacing(0);

    gFieldsList = new QTableView(upper);
    gFieldsList->setObjectName(QStringLiteral("gFieldsList"));
    gFieldsList->setModel(FieldsList);
    // One cell is current at a time. Find2Click and SetCurrentFieldRow reuse its column.
    gFieldsList->setSelectionBehavior(QAbstractItemView::SelectItems);
    gFieldsList->setSelectionMode(QAbstractItemView::SingleSelection);
    gFieldsList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                 QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Rows can be dragged out of the field list but nothing can be dropped on it.
    gFieldsList->setDragEnabled(true);
    gFieldsList->setDragDropMode(QAbstractItemView::DragOnly);
    gFieldsList->setAlternatingRowColors(true);
    gFieldsList->setWordWrap(false);
    gFieldsList->verticalHeader()->hide();
    // Row height is the font's line height plus 6 pixels.
    gFieldsList->verticalHeader()->setDefaultSectionSize(gFieldsList->fontMetrics().height() + 6);
    QHeaderView *h = gFieldsList->horizontalHeader();
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    // The initial indicator matches the No ascending order that ListFields uses.
    h->setSortIndicator(fcNo, Qt::AscendingOrder);
    h->setHighlightSections(false);
    // Widths are listed in the order of the column constants, one per column from fcNo up to
    // fcColumnCount.
    const int widths[fcColumnCount] = {34, 130, 120, 86, 44, 30, 34, 56, 80, 90, 110, 96, 130, 110, 86, 86, 90};
    for (int c = 0; c < fcColumnCount; ++c)
        gFieldsList->setColumnWidth(c, widths[c]);
    // The Mapped To cell is an editable list built from cbVariables when the editor opens, so it
    // also offers names that FieldsListAfterScroll added for rows mapped to fields the grid lacks.
    gFieldsList->setItemDelegateForColumn(
        fcMappedTo, new TPickListDelegate(
                        [this] {
                            QStringList names;
                            for (int i = 0; i < cbVariables->count(); ++i)
                                names << cbVariables->itemText(i);
                            return names;
                        },
                        true, gFieldsList));
    // The three rule columns are fixed lists. The date format column takes typed formats as well.
    gFieldsList->setItemDelegateForColumn(fcMappingType,
                                          new TPickListDelegate([] { return MappingTypeItems(); }, false, gFieldsList));
    gFieldsList->setItemDelegateForColumn(fcIfNull,
                                          new TPickListDelegate([] { return IfNullItems(); }, false, gFieldsList));
    gFieldsList->setItemDelegateForColumn(fcIfError,
                                          new TPickListDelegate([] { return IfErrorItems(); }, false, gFieldsList));
    gFieldsList->setItemDelegateForColumn(fcDateFormat,
                                          new TPickListDelegate([] { return GridDateFormats(); }, true, gFieldsList));
    // The Calculation cell's ellipsis opens the same expression editor as the panel's button.
    gFieldsList->setItemDelegateForColumn(fcExpression,
                                          new TEllipsisDelegate([this] { dceExpressionButtonClick(); }, gFieldsList));
    gFieldsList->setContextMenuPolicy(Qt::CustomContextMenu);
    ul->addWidget(gFieldsList, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    QAction *refresh = newAction(PopupMenu1, QStringLiteral("RefreshFieldsList1"), QStringLiteral("Refresh Fields List"),
                                 dmTools().Images.Icon(tiRefresh));
    // The action is added to the grid with WidgetWithChildrenShortcut, so F5 (and Ctrl+F below)
    // fire only while the grid or one of its cell editors has focus; the same action object also
    // sits in the popup menu.
    refresh->setShortcut(Qt::Key_F5);
    refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QAction::triggered, this, [this] { ToolButton6Click(); });
    gFieldsList->addAction(refresh);
    PopupMenu1->addAction(refresh);
    QAction *find = newAction(PopupMenu1, QStringLiteral("Find2"), QStringLiteral("Find"),
                              dmTools().Images.Icon(tiSearch));
    find->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QAction::triggered, this, [this] { GuardSlot(this, [this] { Find2Click(); }); });
    gFieldsList->addAction(find);
    PopupMenu1->addAction(find);
    PopupMenu1->addSeparator();
    QMenu *ifError = PopupMenu1->addMenu(QStringLiteral("Set If Error for All Fields to"));
    ifError->setObjectName(QStringLiteral("SetIfErrorforAllFieldsto1"));
    // Pairs of menu caption and stored value; the value, not the caption, is what SetIfErrorClick
    // writes into every row.
    const std::pair<const char *, const char *> errorItems[] = {
        {"Reject", "Reject"}, {"Set to Defaut", "Set To Default"}, {"Set To Null", "Set To Null"}};
    for (const auto &[caption, value] : errorItems) {
        const QString v = QString::fromLatin1(value);
        connect(ifError->addAction(QString::fromLatin1(caption)), &QAction::triggered, this,
                [this, v] { SetIfErrorClick(v); });
    }
    QMenu *ifNull = PopupMenu1->addMenu(QStringLiteral("Set If Null for All Fields  to"));
    ifNull->setObjectName(QStringLiteral("SetIfNullforAllFieldsto1"));
    // Here the caption is the value. It is read back from the action when triggered, and
    // SetIfNullClick strips any '&' from it.
    for (const char *v : {"Ignore", "Reject", "Set To Default"}) {
        QAction *a = ifNull->addAction(QString::fromLatin1(v));
        connect(a, &QAction::triggered, this, [this, a] { SetIfNullClick(a->text()); });
    }
    // The view reports the point in viewport coordinates, so it is mapped from the viewport to the
    // screen.
    connect(gFieldsList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &P) { PopupMenu1->popup(gFieldsList->viewport()->mapToGlobal(P)); });

    // The mapping panel sits to the right of the grid in the upper pane and keeps its fixed width;
    // the grid takes the rest.
    BuildMappingPanel();
    ul->addWidget(pMapping);

    auto *lower = new QWidget(spTarget);
    lower->setObjectName(QStringLiteral("pSource"));
    // The upper pane comes first and the source pane second. The 1:1 stretch covers resizing;
    // showEvent sets the first sizes.
    spTarget->addWidget(upper);
    spTarget->addWidget(lower);
    // The lower pane is added and named before BuildSourcePanel runs.
    BuildSourcePanel();
    spTarget->setStretchFactor(0, 1);
    spTarget->setStretchFactor(1, 1);
}

void TImpEdFrm::BuildMappingPanel()
{
    pMapping = new QFrame(this);
    pMapping->setObjectName(QStringLiteral("pMapping"));
    // The panel's width is fixed at 279 pixels, so the splitter never resizes it.
    pMapping->setFixedWidth(279);
    static_cast<QFrame *>(pMapping)->setFrameShape(QFrame::StyledPanel);
    auto *outer = new QVBoxLayout(pMapping);
    outer->setContentsMargins(0, 2, 0, 0);
    outer->setSpacing(0);

    auto *top = new QHBoxLayout;
    top->setContentsMargins(6, 0, 6, 0);
    top->addStretch(1);
    JvXPToolButton1 = new QToolButton(pMapping);
    JvXPToolButton1->setObjectName(QStringLiteral("JvXPToolButton1"));
    JvXPToolButton1->setIcon(dmTools().Images.Icon(tiClose));
    JvXPToolButton1->setAutoRaise(true);
    JvXPToolButton1->setFixedSize(18, 18);
    JvXPToolButton1->setToolTip(QStringLiteral("Hide"));
    top->addWidget(JvXPToolButton1);
    outer->addLayout(top);

    // The rules scroll rather than hold the splitter up: the preview below
    // the field list keeps its rows in a small window.
    sbMapping = new QScrollArea(pMapping);
    sbMapping->setObjectName(QStringLiteral("sbMapping"));
    sbMapping->setFrameShape(QFrame::NoFrame);
    // The body follows the area's width and only scrolls vertically.
    sbMapping->setWidgetResizable(true);
    sbMapping->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget(sbMapping);
    // The layout is kept in pMappingLayout so LayoutMappingPanel can change its stretch factors
    // when the mapping type changes.
    auto *l = pMappingLayout = new QVBoxLayout(body);
    l->setContentsMargins(6, 0, 6, 6);
    l->setSpacing(6);

    gbMapping = new QGroupBox(QStringLiteral("Mapping:"), body);
    gbMapping->setObjectName(QStringLiteral("gbMapping"));
    auto *gl = new QVBoxLayout(gbMapping);
    gl->setContentsMargins(6, 4, 6, 6);
    gl->setSpacing(4);
    cbMappingType = new QComboBox(gbMapping);
    cbMappingType->setObjectName(QStringLiteral("cbMappingType"));
    cbMappingType->setToolTip(QStringLiteral("Mapping type"));
    cbMappingType->addItems(MappingTypeItems());
    cbVariables = new QComboBox(gbMapping);
    cbVariables->setObjectName(QStringLiteral("cbVariables"));
    cbVariables->setToolTip(QStringLiteral("Source field"));
    dceExpression = new QLineEdit(gbMapping);
    dceExpression->setObjectName(QStringLiteral("dceExpression"));
    dceExpression->setToolTip(QStringLiteral("Calculation"));
    dceExpression->setPlaceholderText(QStringLiteral("Calculation"));
    QAction *ellipsis = dceExpression->addAction(stdIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    ellipsis->setObjectName(QStringLiteral("dceExpressionButton"));
    ellipsis->setToolTip(QStringLiteral("Expression Editor"));
    connect(ellipsis, &QAction::triggered, this, [this] { GuardSlot(this, [this] { dceExpressionButtonClick(); }); });
    cbDateFormat = new QComboBox(gbMapping);
    cbDateFormat->setObjectName(QStringLiteral("cbDateFormat"));
    cbDateFormat->setToolTip(QStringLiteral("Format for date fields"));
    // Formats can be typed in. NoInsert keeps typed formats out of the list.
    cbDateFormat->setEditable(true);
    cbDateFormat->setInsertPolicy(QComboBox::NoInsert);
    cbDateFormat->addItems(MappingDateFormats());
    cbDateFormat->lineEdit()->setPlaceholderText(QStringLiteral("Format for date fields"));
    MemoSQLFunction = new QPlainTextEdit(gbMapping);
    MemoSQLFunction->setObjectName(QStringLiteral("MemoSQLFunction"));
    MemoSQLFunction->setToolTip(QStringLiteral("SQL Function"));
    // Tab moves focus out of the memo instead of inserting a tab character.
    MemoSQLFunction->setTabChangesFocus(true);
    for (QWidget *w : {static_cast<QWidget *>(cbMappingType), static_cast<QWidget *>(cbVariables),
                       static_cast<QWidget *>(dceExpression), static_cast<QWidget *>(cbDateFormat),
                       static_cast<QWidget *>(MemoSQLFunction)})
        gl->addWidget(w);
    l->addWidget(gbMapping);

    gb2 = new QGroupBox(QStringLiteral("If Error:"), body);
    gb2->setObjectName(QStringLiteral("gb2"));
    auto *el = new QVBoxLayout(gb2);
    el->setContentsMargins(6, 4, 6, 6);
    el->setSpacing(4);
    cbIfError = new QComboBox(gb2);
    cbIfError->setObjectName(QStringLiteral("cbIfError"));
    cbIfError->setToolTip(QStringLiteral("If Error"));
    cbIfError->addItems(IfErrorItems());
    el->addWidget(cbIfError);
    auto *nullLabel = new QLabel(QStringLiteral("If Null:"), gb2);
    el->addWidget(nullLabel);
    cbIfNull = new QComboBox(gb2);
    cbIfNull->setObjectName(QStringLiteral("cbIfNull"));
    cbIfNull->setToolTip(QStringLiteral("If Null"));
    cbIfNull->addItems(IfNullItems());
    el->addWidget(cbIfNull);
    dbeDefault = new QLineEdit(gb2);
    dbeDefault->setObjectName(QStringLiteral("dbeDefault"));
    dbeDefault->setToolTip(QStringLiteral("Default"));
    dbeDefault->setPlaceholderText(QStringLiteral("Default"));
    el->addWidget(dbeDefault);
    l->addWidget(gb2);

    DBCheckBox1 = new QCheckBox(QStringLiteral("Update Key"), body);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    l->addWidget(DBCheckBox1);
    // The trailing stretch is the layout's last item. LayoutMappingPanel addresses it as count() -
    // 1, so nothing may be added after it.
    l->addStretch(1);
    sbMapping->setWidget(body);
    outer->addWidget(sbMapping, 1);
    // With no row current yet, the layout depends only on the first mapping type in the list.
    LayoutMappingPanel();

    // Only list choices count in the three rule lists: typed characters are dropped.
    for (QComboBox *b : {cbMappingType, cbIfNull, cbIfError})
        b->installEventFilter(this);
    cbMappingType->installEventFilter(this);
    // The memo is watched for FocusOut, which posts its text to the row.
    MemoSQLFunction->installEventFilter(this);
}

// ---------------------------------------------------------------- commands

void TImpEdFrm::ConnectCommands()
{
    // Every toolbar or menu command runs through GuardSlot. The member function pointer is
    // captured by value, so one helper serves every handler.
    const auto bind = [this](QAction *A, void (TImpEdFrm::*Fn)()) {
        connect(A, &QAction::triggered, this, [this, Fn] { GuardSlot(this, [this, Fn] { (this->*Fn)(); }); });
    };
    bind(tbTargetProperties, &TImpEdFrm::tbTargetPropertiesClick);
    bind(ToolButton6, &TImpEdFrm::ToolButton6Click);
    bind(tbShowMapping, &TImpEdFrm::tbShowMappingClick);
    bind(tbOpen, &TImpEdFrm::tbOpenClick);
    bind(tbSave, &TImpEdFrm::tbSaveClick);
    bind(tbSaveAs, &TImpEdFrm::tbSaveAsClick);
    bind(tbSaveToDB, &TImpEdFrm::tbSaveToDBClick);
    bind(tbCheckScript, &TImpEdFrm::tbCheckScriptClick);
    bind(tbDataPreview, &TImpEdFrm::tbDataPreviewClick);
    bind(ToolButton11, &TImpEdFrm::ToolButton11Click);
    // Toolbar buttons and menu items that do the same thing are bound to the same handler.
    bind(tbSourceProperties, &TImpEdFrm::tbSourcePropertiesClick);
    bind(DataSourceOptions1, &TImpEdFrm::tbSourcePropertiesClick);
    bind(tbSourceRefresh, &TImpEdFrm::RefreshSourceGrid);
    bind(RefreshData1, &TImpEdFrm::RefreshSourceGrid);
    bind(tbAddColumn, &TImpEdFrm::tbAddColumnClick);
    bind(AddNewColumn1, &TImpEdFrm::tbAddColumnClick);
    bind(tbRemoveColumn, &TImpEdFrm::tbRemoveColumnClick);
    bind(DeleteLastColumn1, &TImpEdFrm::tbRemoveColumnClick);
    bind(ToolButton10, &TImpEdFrm::AutoMapDataClick);
    bind(AutoMapData1, &TImpEdFrm::AutoMapDataClick);
    bind(tbFilter, &TImpEdFrm::tbFilterClick);
    bind(ClearallMappings1, &TImpEdFrm::ClearallMappings1Click);
    bind(SetFirstLineAsFiedsNames1, &TImpEdFrm::SetFirstLineAsFiedsNames1Click);
    bind(UseFieldNumbers1, &TImpEdFrm::UseFieldNumbers1Click);
    bind(AutoFormatGridItm, &TImpEdFrm::AutoFormatGridItmClick);
    bind(SetGridWidth1, &TImpEdFrm::SetGridWidth1Click);
    bind(tbPrintLog, &TImpEdFrm::tbPrintLogClick);
    bind(tbPreview1, &TImpEdFrm::tbPreview1Click);
    bind(tbClearLog, &TImpEdFrm::tbClearLogClick);
    bind(tbEdit, &TImpEdFrm::tbEditClick);
    // The index passed to f1Click tells which recent-file entry was picked, 0 for f1 up to 4 for
    // f5.
    QAction *const recent[] = {f1, f2, f3, f4, f5};
    for (int i = 0; i < 5; ++i) {
        connect(recent[i], &QAction::triggered, this, [this, i] { GuardSlot(this, [this, i] { f1Click(i); }); });
    }
    // The recent-file entries are filled just before the menu opens.
    connect(pmOpen, &QMenu::aboutToShow, this, [this] { GuardSlot(this, [this] { pmOpenPopup(); }); });
    // Hiding the panel also unchecks the toggle, so the two stay in step. setChecked does not emit
    // triggered, so tbShowMappingClick does not run again.
    connect(JvXPToolButton1, &QToolButton::clicked, this, [this] {
        pMapping->hide();
        tbShowMapping->setChecked(false);
    });
    connect(TB, &QTabBar::currentChanged, this, [this](int I) { GuardSlot(this, [this, I] { PageChanged(I); }); });

    // The model emits posted after a row is written; FieldsListAfterPost decides whether to
    // refresh.
    connect(FieldsList, &TFieldsListModel::posted, this, [this](int Row) { FieldsListAfterPost(Row); });
    // The panel is refilled when the current row moves and also after a model reset, which covers
    // the Close/Open in RefreshTargetFields.
    connect(gFieldsList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { FieldsListAfterScroll(); });
    connect(FieldsList, &QAbstractItemModel::modelReset, this, [this] { FieldsListAfterScroll(); });
    connect(gFieldsList->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int C) { gFieldsListTitleBtnClick(C); });

    // activated fires only on a user's choice, not on setCurrentIndex, so filling the panel does
    // not write back. cbDateFormat uses currentTextChanged, which setEditText does fire;
    // PanelEdited ignores it while FPanelFilling is set.
    connect(cbMappingType, &QComboBox::activated, this, [this] { PanelEdited(fcMappingType); });
    connect(cbVariables, &QComboBox::activated, this, [this] { PanelEdited(fcMappedTo); });
    connect(cbIfError, &QComboBox::activated, this, [this] { PanelEdited(fcIfError); });
    connect(cbIfNull, &QComboBox::activated, this, [this] { PanelEdited(fcIfNull); });
    connect(cbDateFormat, &QComboBox::currentTextChanged, this, [this] { PanelEdited(fcDateFormat); });
    // textEdited and clicked fire only on user input, not on setText or setChecked from
    // FieldsListAfterScroll.
    connect(dceExpression, &QLineEdit::textEdited, this, [this] { PanelEdited(fcExpression); });
    connect(dbeDefault, &QLineEdit::textEdited, this, [this] { PanelEdited(fcDefault); });
    connect(DBCheckBox1, &QCheckBox::clicked, this, [this] { PanelEdited(fcKey); });
}

void TImpEdFrm::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // Runs only on the first show, when the splitter has its real height.
    if (FShownOnce)
        return;
    // The field list and the preview share the page about evenly.
    FShownOnce = true;
    // The field list gets 11/20 of the height: at 400 pixels the panes are 220 and 180.
    const int h = spTarget->height();
    spTarget->setSizes({h * 11 / 20, h - h * 11 / 20});
}

bool TImpEdFrm::eventFilter(QObject *Watched, QEvent *Event)
{
    // Filters are installed during construction, before FBuilt is set; until then events pass
    // straight through.
    if (!FBuilt)
        return QWidget::eventFilter(Watched, Event);
    if (Event->type() == QEvent::KeyPress &&
        (Watched == cbMappingType || Watched == cbIfNull || Watched == cbIfError)) {
        // Printable characters are swallowed so typing cannot pick an item by keyboard search.
        // Keys with empty or non-printable text, such as arrows, still reach the box.
        const QString text = static_cast<QKeyEvent *>(Event)->text();
        if (!text.isEmpty() && text.at(0).isPrint())
            return true;
    }
    // Leaving the mapping type runs its SQL Server check; leaving the memo posts its text to the
    // current row.
    if (Event->type() == QEvent::FocusOut) {
        if (Watched == cbMappingType)
            GuardSlot(this, [this] { cbMappingTypeExit(); });
        else if (Watched == MemoSQLFunction)
            GuardSlot(this, [this] { CommitFieldEdit(); });
    }
    // Every other event goes to SourceEventFilter first; a true result there stops it.
    return SourceEventFilter(Watched, Event) || QWidget::eventFilter(Watched, Event);
}

void TImpEdFrm::HideStandaloneParts()
{
    // Every tab after the first is hidden, along with the file, run, preview and option commands
    // and their separators, leaving only the target field list.
    FStandaloneHidden = true;
    for (int i = 1; i < TB->count(); ++i)
        TB->setTabVisible(i, false);
    for (QAction *a : {tbSourceProperties, tbTargetProperties, tbOpen, tbSave, tbSaveAs, ToolButton11, tbDataPreview,
                       DataSourceOptions1, N2})
        a->setVisible(false);
    for (const char *sep : {"ToolButton12", "ToolButton4", "ToolButton3"})
        if (QAction *a = findChild<QAction *>(QLatin1String(sep)))
            a->setVisible(false);
    AdaptSourcePanel();
    // Tab 0 is selected again in case a hidden tab was current.
    TB->setCurrentIndex(0);
}

// ---------------------------------------------------------------- target

void TImpEdFrm::SetTargetType(TDataTargetType Value)
{
    FTargetType = Value;
    UpdateTargetCaption();
}

void TImpEdFrm::SetTargetRec(const TDataTargetRec &Value)
{
    FTargetRec = Value;
    // For SQL Server a non-empty table name is qualified with the database; the text is converted
    // to wide strings for QualifySqlServerTable and back.
    if (!FTargetRec.TargetTable.isEmpty() && FTargetType == dtSqlServer)
        FTargetRec.TargetTable = WideToAnsi(
            QualifySqlServerTable(AnsiToWide(FTargetRec.Database), AnsiToWide(FTargetRec.TargetTable)));
    UpdateTargetCaption();
}

void TImpEdFrm::UpdateTargetCaption()
{
    // Both setters end here, so the tab caption and the connection copied into both SQL editors
    // always follow the current type and record.
    TB->setTabText(0, QStringLiteral("Target Table: ") + AnsiToWide(FTargetRec.TargetTable));
    FWriterConnection.TargetType = FTargetType;
    FWriterConnection.Server = FTargetRec.Server;
    FWriterConnection.Database = FTargetRec.Database;
    FWriterConnection.UserName = FTargetRec.UserName;
    FWriterConnection.Password = FTargetRec.Password;
    FWriterConnection.SqlSeparator = WideToAnsi(FSqlSeparator);
    seSqlBefore->WriterConnection = FWriterConnection;
    seSqlAfter->WriterConnection = FWriterConnection;
}

void TImpEdFrm::RefreshTargetFields()
{
    // With no target type there is nothing to list, and the field list keeps its rows.
    if (FTargetType == dtNone)
        return;
    // FLoading stops FieldsListAfterPost and FieldsListAfterScroll while rows are replaced. The
    // grid and panel are disabled for the same span.
    FLoading = true;
    gFieldsList->setEnabled(false);
    pMapping->setEnabled(false);
    // Restore's destructor runs on a normal return and when one of the throws below leaves the
    // method, so the controls are always re-enabled and the panel refilled.
    struct Restore {
        TImpEdFrm *F;
        ~Restore()
        {
            F->FLoading = false;
            F->gFieldsList->setEnabled(true);
            F->pMapping->setEnabled(true);
            F->FieldsListAfterScroll();
        }
    } restore{this};
    // Close and Open empty the model; the defs and stale warnings go with it.
    FieldsList->Close();
    FieldsList->Open();
    FFieldDefs.clear();
    FBlockWarnings.clear();
    // Until the fields are listed, the blocks of the Template text are the rules.
    FBlocksOnPage = true;

    TQELFieldDefs defs;
    {
        // The engine only serves to read the field definitions; it is scoped so it is destroyed
        // before the blocks are read.
        tQELImporter engine;
        engine.SetTargetType(FTargetType);
        engine.SetDataTarget(FTargetRec);
        const QString table = AnsiToWide(FTargetRec.TargetTable);
        // A blank table name throws with a message built from the script page's lines, before any
        // writer is asked.
        if (IsBlankText(table))
            throw EQelError(NoTargetTableText(ScriptPageLines()));
        if (!engine.Writer)
            throw EQelError(QStringLiteral("Cannot get list of fields for table ") + table +
                            QStringLiteral(" Error: no writer for this target type"));
        engine.Writer->GetFieldDefs(table, defs);
    }
    QString msg;
    // A failure here does not stop the listing: the message is held and shown only after the
    // fields are in the grid.
    const bool blocksRead = ReadFieldBlocks(ScriptPageLines(), defs, FSourceFields, msg);
    // Blocks written for another table (by this editor for the table listed
    // before, or by a script that names another) are that table's: the user
    // picked this one, and is warned only of blocks meant for it.
    const QByteArray key = TargetKey();
    const QStringList page = ScriptPageLines();
    const QString table = AnsiToWide(FTargetRec.TargetTable);
    // If the editor has not written blocks yet (FWrittenFor empty), the table named in the script
    // is compared with the chosen one after TrimCtl; otherwise the key of the table the blocks
    // were written for is compared. A script naming T1 with T2 chosen counts as another table, so
    // no warnings are given.
    const bool otherTable = FWrittenFor.isEmpty() ? TrimCtl(ScriptTargetTable(page)) != TrimCtl(table)
                                                  : FWrittenFor != key;
    FBlockWarnings = otherTable ? QStringList() : UnmatchedFieldBlockWarnings(page, defs, table);
    // Records which target the grid now lists.
    FListedKey = key;
    ListFields(defs);
    FBlocksOnPage = false;
    if (!blocksRead)
        ShowError(this, msg);
}

// Joins type, server, database and table with NUL bytes, so server "a" with database "bc" gives a
// different key from server "ab" with database "c".
QByteArray TImpEdFrm::TargetKey() const
{
    return QByteArray::number(FTargetType) + '\0' + FTargetRec.Server + '\0' + FTargetRec.Database + '\0' +
           FTargetRec.TargetTable;
}

void TImpEdFrm::ListFields(const TQELFieldDefs &Defs)
{
    // DefIndex ties each row to its position in FFieldDefs, so the link survives sorting.
    FFieldDefs = Defs;
    for (size_t i = 0; i < Defs.size(); ++i) {
        TFieldRow r = FieldRowOf(Defs[i]);
        r.DefIndex = int(i);
        FieldsList->Append(r);
    }
    // Rows are appended in definition order, so the sort state is reset to No ascending to match.
    FSortColumn = fcNo;
    FSortOrder = Qt::AscendingOrder;
    gFieldsList->horizontalHeader()->setSortIndicator(fcNo, Qt::AscendingOrder);
    // The first row becomes current, or the panel is cleared when the table has no fields.
    SetCurrentFieldRow(FieldsList->Count() ? 0 : -1);
    UpdateGridHeaders();
}

void TImpEdFrm::ToolButton6Click()
{
    // The button keeps quiet about a table that cannot be listed.
    try {
        // Any std::exception from listing is dropped; Restore still re-enables the grid and panel.
        RefreshTargetFields();
    } catch (const std::exception &) {
    }
}

TTargetSettings TImpEdFrm::TargetSettings() const
{
    TTargetSettings s;
    s.TargetType = FTargetType;
    s.TargetRec = FTargetRec;
    s.UseOracleDirectPath = FUseOracleDirectPath;
    s.CommitData = FCommitData;
    s.FireTriggers = FFireTriggers;
    s.KeepIdentity = FKeepIdentity;
    s.KeepNulls = FKeepNulls;
    s.CheckConstraints = FCheckConstraints;
    s.WriteRejected = FWriteRejected;
    s.AbortOnError = FAbortOnError;
    s.BatchSize = FBatchSize;
    s.SqlSeparator = FSqlSeparator;
    s.RejectedDelimiter = FRejectedDelimiter;
    s.RejectedQuote = FRejectedQuote;
    return s;
}

void TImpEdFrm::ApplyTargetSettings(const TTargetSettings &S)
{
    FUseOracleDirectPath = S.UseOracleDirectPath;
    FCommitData = S.CommitData;
    FFireTriggers = S.FireTriggers;
    FKeepIdentity = S.KeepIdentity;
    FKeepNulls = S.KeepNulls;
    FCheckConstraints = S.CheckConstraints;
    FWriteRejected = S.WriteRejected;
    FAbortOnError = S.AbortOnError;
    FBatchSize = S.BatchSize;
    FSqlSeparator = S.SqlSeparator;
    FRejectedDelimiter = S.RejectedDelimiter;
    FRejectedQuote = S.RejectedQuote;
    // The type is set before the record because SetTargetRec qualifies SQL Server names according
    // to FTargetType.
    SetTargetType(S.TargetType);
    SetTargetRec(S.TargetRec);
}

void TImpEdFrm::tbTargetPropertiesClick()
{
    TTargetSettings s = TargetSettings();
    // An empty hook or a cancelled dialog leaves everything unchanged.
    if (!EditTargetOptions || !EditTargetOptions(*this, s))
        return;
    // The field list is read with the new kind, table, commit rule and batch
    // size; a table that cannot be listed goes to the caller and the other
    // options stay as they were.
    TTargetSettings first = TargetSettings();
    first.TargetType = s.TargetType;
    first.TargetRec = s.TargetRec;
    first.CommitData = s.CommitData;
    first.BatchSize = s.BatchSize;
    ApplyTargetSettings(first);
    RefreshTargetFields();
    // Reached only when the refresh did not throw; all the edited settings are applied.
    ApplyTargetSettings(s);
}

void TImpEdFrm::AutoMapDataClick()
{
    // Nothing happens without an open field list or an auto-map hook, and nothing changes if the
    // dialog is cancelled.
    if (!FieldsList->Active() || !ShowAutoMap)
        return;
    TAutoMapProposals proposals;
    bool setDateFormat = false;
    if (!ShowAutoMap(*this, proposals, setDateFormat))
        return;
    // The current row is remembered by its No, not its position, because the rows are resorted by
    // No below. With no current row, -1 makes SetCurrentFieldRow pick row 0.
    const int current = CurrentFieldRow();
    const int no = current >= 0 ? FieldsList->Row(current).No : -1;
    // While FControlsOff is non-zero, FieldsListAfterPost skips each row; the headers and panel
    // are updated once afterwards.
    ++FControlsOff;
    FieldsList->ApplyAutoMap(proposals, setDateFormat);
    --FControlsOff;
    FSortColumn = fcNo;
    FSortOrder = Qt::AscendingOrder;
    gFieldsList->horizontalHeader()->setSortIndicator(fcNo, Qt::AscendingOrder);
    SetCurrentFieldRow(FieldsList->IndexOfNo(no));
    UpdateGridHeaders();
    QStringList lines;
    BuildScript(lines);
}

void TImpEdFrm::ClearallMappings1Click()
{
    if (!FieldsList->Active())
        return;
    ++FControlsOff;
    FieldsList->ClearAllMappings();
    --FControlsOff;
    FieldsListAfterScroll();
    UpdateGridHeaders();
}

void TImpEdFrm::gDataCaptionClick(int Column)
{
    // Works only while the clear-mapping toggle is checked. Column 0 is not a source field; column
    // N stands for FSourceFields[N - 1].
    if (!tbClearMapping->isChecked() || !FieldsList->Active() || Column <= 0)
        return;
    // FSourceFields is grown to at least the grid's column count so the index is valid: with 5
    // grid columns and 3 known fields it is sized to 5.
    SizeSourceFields(FSourceFields, std::max(int(FSourceFields.size()), gDataModel->ColumnCount()));
    if (size_t(Column - 1) >= FSourceFields.size())
        return;
    ++FControlsOff;
    FieldsList->ClearMappingsTo(AnsiToWide(FSourceFields[size_t(Column - 1)].Name));
    --FControlsOff;
    FieldsListAfterScroll();
    UpdateGridHeaders();
}

void TImpEdFrm::HandleDrop(int Band, int Column)
{
    // Only columns 1 to ColumnCount are source fields; others are ignored.
    if (Column <= 0 || Column > gDataModel->ColumnCount())
        return;
    const int row = CurrentFieldRow();
    // Only band 0 maps, and only with a current row. The drop sets the row to Mapped to with that
    // column's field name, posts it and refills the panel.
    if (Band == 0 && row >= 0) {
        SizeSourceFields(FSourceFields, std::max(int(FSourceFields.size()), gDataModel->ColumnCount()));
        TFieldRow r = FieldsList->Row(row);
        r.MappingType = QStringLiteral("Mapped to");
        r.MappedTo = AnsiToWide(FSourceFields[size_t(Column - 1)].Name);
        FieldsList->Post(row, r);
        FieldsListAfterScroll();
    }
    UpdateGridHeaders();
}

// ---------------------------------------------------------------- field list

int TImpEdFrm::CurrentFieldRow() const
{
    const QModelIndex i = gFieldsList->currentIndex();
    // Returns -1 when there is no current index or it lies past the model's rows.
    return i.isValid() && i.row() < FieldsList->Count() ? i.row() : -1;
}

void TImpEdFrm::SetCurrentFieldRow(int Row)
{
    // An out-of-range row falls back to the first row; an empty list only refreshes the panel,
    // which then shows blanks.
    if (Row < 0 || Row >= FieldsList->Count()) {
        if (FieldsList->Count())
            Row = 0;
        else
            return FieldsListAfterScroll();
    }
    // The current column is kept, so moving rows does not jump the cursor to column 0.
    const int column = std::max(0, gFieldsList->currentIndex().column());
    gFieldsList->setCurrentIndex(FieldsList->index(Row, column));
    FieldsListAfterScroll();
}

void TImpEdFrm::FieldsListAfterPost(int Row)
{
    // Commands that visit every row rewrite the headers once, at their end.
    if (FLoading || FControlsOff)
        return;
    UpdateGridHeaders();
    // The panel is refilled only for the current row, and not while PanelEdited is posting its own
    // change, so the control being edited is not reset under the user.
    if (Row == CurrentFieldRow() && !FPanelFilling)
        FieldsListAfterScroll();
}

void TImpEdFrm::FieldsListAfterScroll()
{
    if (FLoading)
        return;
    const int row = CurrentFieldRow();
    FPanelFilling = true;
    // With no current row a default TFieldRow is shown, which clears every control.
    const TFieldRow r = row >= 0 ? FieldsList->Row(row) : TFieldRow();
    showInCombo(cbMappingType, r.MappingType);
    showInCombo(cbVariables, r.MappedTo);
    // When the row names a field not in the list, the name is appended and selected so the panel
    // still shows it.
    if (cbVariables->currentIndex() < 0 && !r.MappedTo.isEmpty()) {
        // A source field the grid does not have (yet): show the name anyway.
        cbVariables->addItem(r.MappedTo);
        cbVariables->setCurrentIndex(cbVariables->count() - 1);
    }
    dceExpression->setText(r.Expression);
    // The same Expression text feeds both the calculation edit and the SQL function memo. Clearing
    // the modified flag keeps CommitFieldEdit from posting text that was only shown.
    MemoSQLFunction->setPlainText(r.Expression);
    MemoSQLFunction->document()->setModified(false);
    cbDateFormat->setEditText(r.DateFormat);
    showInCombo(cbIfError, r.IfError);
    showInCombo(cbIfNull, r.IfNull);
    dbeDefault->setText(r.Default);
    DBCheckBox1->setChecked(r.Key);
    // Cleared before the layout pass, so later user changes are written back again.
    FPanelFilling = false;
    LayoutMappingPanel();
}

void TImpEdFrm::LayoutMappingPanel()
{
    // Upper-casing makes any letter case of the row's type pick the same layout.
    const QString T = cbMappingType->currentText().toUpper();
    const bool sqlFunction = T == QLatin1String("SQL FUNCTION");
    cbVariables->setVisible(T == QLatin1String("MAPPED TO"));
    dceExpression->setVisible(T == QLatin1String("CALCULATED"));
    cbDateFormat->setVisible(!sqlFunction);
    gb2->setVisible(!sqlFunction);
    MemoSQLFunction->setVisible(sqlFunction);
    // Only the function's text grows; the other kinds stay packed at the top.
    pMappingLayout->setStretchFactor(gbMapping, sqlFunction ? 1 : 0);
    pMappingLayout->setStretch(pMappingLayout->count() - 1, sqlFunction ? 0 : 1);
    const int row = CurrentFieldRow();
    // The mapping group is hidden when there is no row or the row's No is 0. The error and key
    // controls are disabled without a row.
    gbMapping->setVisible(row >= 0 && FieldsList->Row(row).No != 0);
    gb2->setEnabled(row >= 0);
    DBCheckBox1->setEnabled(row >= 0);
    // Sizes the rules to what is shown now, not at the next pass of the event loop.
    sbMapping->setWidgetResizable(true);
}

// Only the control the user changed writes its rule: a row keeps the texts
// the panel merely shows ("Mapped to", "Sql Function").
void TImpEdFrm::PanelEdited(int Column)
{
    // Ignored while the panel is being filled, during a reload, or without an open list.
    if (FPanelFilling || FLoading || !FieldsList->Active())
        return;
    const int row = CurrentFieldRow();
    if (row < 0)
        return;
    TFieldRow r = FieldsList->Row(row);
    // Only the edited column is copied from its control; every other rule of the row stays as the
    // model had it.
    switch (Column) {
    case fcMappingType: r.MappingType = cbMappingType->currentText(); break;
    case fcMappedTo: r.MappedTo = cbVariables->currentText(); break;
    case fcIfError: r.IfError = cbIfError->currentText(); break;
    case fcIfNull: r.IfNull = cbIfNull->currentText(); break;
    case fcExpression: r.Expression = dceExpression->text(); break;
    case fcDateFormat: r.DateFormat = cbDateFormat->currentText(); break;
    case fcDefault: r.Default = dbeDefault->text(); break;
    case fcKey: r.Key = DBCheckBox1->isChecked(); break;
    default: return;
    }
    // FPanelFilling is set during the post so FieldsListAfterPost does not refill the panel being
    // edited.
    FPanelFilling = true;
    FieldsList->Post(row, r);
    FPanelFilling = false;
    LayoutMappingPanel();
}

// The SQL function memo is posted when it is left (or before the script is
// written): its line breaks become blanks, so the field block keeps its lines.
void TImpEdFrm::CommitFieldEdit()
{
    // Any cell editor open in the grid commits first, so its text is in the model before the memo
    // or script is handled; the viewport itself is not an editor.
    if (auto *editor = qobject_cast<QWidget *>(QApplication::focusWidget());
        editor && gFieldsList->isAncestorOf(editor) && editor != gFieldsList->viewport())
        emit gFieldsList->itemDelegateForIndex(gFieldsList->currentIndex())->commitData(editor);
    // Nothing to do if the memo was not edited since it was filled, or during a reload.
    if (!MemoSQLFunction->document()->isModified() || FLoading)
        return;
    MemoSQLFunction->document()->setModified(false);
    const int row = CurrentFieldRow();
    if (row < 0)
        return;
    TFieldRow r = FieldsList->Row(row);
    // SingleLine turns the memo's text into one line before it is posted.
    r.Expression = SingleLine(MemoSQLFunction->toPlainText());
    FieldsList->Post(row, r);
}

void TImpEdFrm::cbMappingTypeExit()
{
    // Warns when SQL Function is left selected for a SQL Server target; the caption is compared
    // with exact case.
    if (cbMappingType->currentText() == QLatin1String("SQL Function") && FTargetType == dtSqlServer)
        ShowError(this, QStringLiteral("Using of Sql Functions is not implemented for Ms Sql Server"));
}

void TImpEdFrm::gFieldsListTitleBtnClick(int Column)
{
    // A second click on the same column flips ascending to descending; any other click sorts
    // ascending. Clicking No twice after loading gives No descending.
    const Qt::SortOrder order = FSortColumn == Column && FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                           : Qt::AscendingOrder;
    // A pending edit is committed before the rows are reordered, so it lands on the row it was
    // typed into.
    CommitFieldEdit();
    FieldsList->SortOn(Column, order);
    FSortColumn = Column;
    FSortOrder = order;
    gFieldsList->horizontalHeader()->setSortIndicator(Column, order);
    FieldsListAfterScroll();
}

void TImpEdFrm::Find2Click()
{
    if (!FieldsList->Active() || !FieldsList->Count())
        return;
    const int column = std::max(0, gFieldsList->currentIndex().column());
    QString text;
    if (!UiPrompts().InputQuery(this, QStringLiteral("Find"),
                                QStringLiteral("Find in \"%1\":").arg(TFieldsListModel::ColumnTitle(column)), text) ||
        text.isEmpty())
        return;
    // The search starts on the row after the current one and wraps, checking the current row last:
    // with 5 rows and row 3 current it tries 4, 0, 1, 2, 3. It matches case-insensitive substrings
    // in the current column.
    const int start = std::max(0, CurrentFieldRow());
    for (int n = 1; n <= FieldsList->Count(); ++n) {
        const int row = (start + n) % FieldsList->Count();
        if (FieldsList->index(row, column).data(Qt::EditRole).toString().contains(text, Qt::CaseInsensitive)) {
            gFieldsList->setCurrentIndex(FieldsList->index(row, column));
            return;
        }
    }
    ShowMessage(this, QStringLiteral("\"%1\" was not found").arg(text));
}

void TImpEdFrm::SetIfNullClick(const QString &Value)
{
    if (!FieldsList->Active())
        return;
    QString v = Value;
    // Any '&' in the caption is removed before the value is stored.
    v.remove(QLatin1Char('&'));
    // The current row is restored after the bulk write, and SetCurrentFieldRow refreshes the panel
    // with the new values.
    const int row = CurrentFieldRow();
    ++FControlsOff;
    FieldsList->SetAll(fcIfNull, v);
    --FControlsOff;
    SetCurrentFieldRow(row);
}

void TImpEdFrm::SetIfErrorClick(const QString &Value)
{
    if (!FieldsList->Active())
        return;
    const int row = CurrentFieldRow();
    ++FControlsOff;
    FieldsList->SetAll(fcIfError, Value);
    --FControlsOff;
    SetCurrentFieldRow(row);
}

void TImpEdFrm::dceExpressionButtonClick()
{
    const int row = CurrentFieldRow();
    if (!FieldsList->Active() || row < 0 || !ShowExpressionEditor)
        return;
    QStringList names;
    // The editor lists every name in cbVariables, including names added for unmapped fields.
    for (int i = 0; i < cbVariables->count(); ++i)
        names << cbVariables->itemText(i);
    QString expression = FieldsList->Row(row).Expression;
    if (!ShowExpressionEditor(*this, expression, names))
        return;
    TFieldRow r = FieldsList->Row(row);
    // The edited expression is turned into one line before the row is posted.
    r.Expression = SingleLine(expression);
    FieldsList->Post(row, r);
}

void TImpEdFrm::tbFilterClick()
{
    if (!FieldsList->Active() || !ShowExpressionEditor)
        return;
    QStringList names;
    for (int i = 0; i < cbVariables->count(); ++i)
        names << cbVariables->itemText(i);
    // The filter goes through the same expression editor and is stored only when the dialog is
    // accepted.
    QString filter = FFilter;
    if (ShowExpressionEditor(*this, filter, names))
        FFilter = SingleLine(filter);
}

void TImpEdFrm::tbShowMappingClick()
{
    // The panel follows the toggle's checked state.
    pMapping->setVisible(tbShowMapping->isChecked());
}
