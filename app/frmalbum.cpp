#include "frmalbum.h"

#include "build_command.h"
#include "file_list_model.h"
#include "file_list_view.h"
#include "list_commands.h"
#include "pickers.h"
#include "progress_panel.h"
#include "qt/qt_platform.h"
#include "window_icon.h"
#include "wrap_button.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace gal {

namespace {

// Geometry is kept in the window designer's twips; 15 twips are one pixel.
QRect twips(int left, int top, int width, int height)
{
    return QRect(qRound(left / 15.0), qRound(top / 15.0), qRound(width / 15.0), qRound(height / 15.0));
}

// The designer's 8.25-point sans; Liberation Sans Narrow is the Debian face in which
// every caption fits its control at these sizes.
QFont windowFont(double points = 8.25, bool bold = false)
{
    QFont font(QStringLiteral("Liberation Sans Narrow"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(qRound(points * 96.0 / 72.0));
    font.setBold(bold);
    return font;
}

QFont arialFont(double points)
{
    // Liberation Sans has Arial's metrics.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(qRound(points * 96.0 / 72.0));
    font.setBold(true);
    return font;
}

const QColor lightYellow(255, 255, 128);

const QString creditText = QStringLiteral("Galventorium per il web");

}  // namespace

frmALBUM::frmALBUM(SharedState &state, Platform &platform, QWidget *parent)
    : QWidget(parent), m_state(state), m_platform(platform),
      m_listCommands(std::make_unique<ListCommands>(*this, state, platform)),
      m_buildCommand(std::make_unique<BuildCommand>(*this, state, platform))
{
    setObjectName(QStringLiteral("frmALBUM"));
    setWindowTitle(QStringLiteral("Galventorium - album di immagini per il web, a cura del gruppo Galventorium"));
    setWindowIcon(makeWindowIcon());
    setFont(windowFont());
    setFixedSize(qRound(9285 / 15.0), qRound(7095 / 15.0));
    createControls();
    Form_Load();
}

frmALBUM::~frmALBUM() = default;

void frmALBUM::createControls()
{
    auto label = [this](const char *name, const QString &caption, QRect geometry, QWidget *parent = nullptr) {
        auto *l = new QLabel(caption, parent ? parent : this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(geometry);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    auto lineEdit = [this](TextBox id, const char *name, const QString &start, QRect geometry, bool yellow) {
        auto *e = new QLineEdit(start, this);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(geometry);
        if (yellow) {
            QPalette p = e->palette();
            p.setColor(QPalette::Base, lightYellow);
            e->setPalette(p);
        }
        m_boxes[int(id)] = e;
        return e;
    };
    auto pushButton = [this](Button id, const char *name, const QString &caption, QRect geometry, bool bold) {
        auto *b = new WrapButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(geometry);
        b->setFont(windowFont(8.25, bold));
        b->setAutoDefault(false);
        m_buttons[int(id)] = b;
        return b;
    };
    auto stepMarker = [&](int index, const QString &digit, QRect geometry) {
        QLabel *l = label("Label6", digit, geometry);
        l->setObjectName(QStringLiteral("Label6_%1").arg(index));
        l->setFont(windowFont(13.5, true));
        return l;
    };

    // The rectangle lies under the controls it frames.
    auto *shape = new QFrame(this);
    shape->setObjectName(QStringLiteral("Shape1"));
    shape->setFrameShape(QFrame::Box);
    shape->setFrameShadow(QFrame::Plain);
    shape->setGeometry(twips(6675, 5835, 2565, 585));
    shape->setAttribute(Qt::WA_TransparentForMouseEvents);

    label("Label1", QStringLiteral("Cartella di input immagini"), twips(120, 285, 1815, 255));
    QLineEdit *txtPATH_RICERCA =
        lineEdit(TextBox::txtPATH_RICERCA, "txtPATH_RICERCA", QString(), twips(1920, 240, 4215, 285), true);
    QPushButton *Command7 = pushButton(Button::Command7, "Command7", QStringLiteral("..."), twips(6120, 240, 495, 280), false);
    label("Label2", QStringLiteral("Ricerca files con estensione "), twips(120, 645, 2175, 255));
    QLineEdit *txtESTENSIONE =
        lineEdit(TextBox::txtESTENSIONE, "txtESTENSIONE", QStringLiteral("*"), twips(2280, 600, 615, 285), false);
    QLabel *label3 = label("Label3", QStringLiteral(" ( * per tutti i files) oppure (gif / jpg / bmp)"),
                           twips(3075, 630, 3720, 255));
    label3->setFont(arialFont(9));
    label("Label5", QStringLiteral("Nome file di output"), twips(120, 1005, 1455, 255));
    QLineEdit *txtNOME_FILE_HTM =
        lineEdit(TextBox::txtNOME_FILE_HTM, "txtNOME_FILE_HTM", QString(), twips(1550, 960, 4575, 285), false);
    QPushButton *Command6 = pushButton(Button::Command6, "Command6", QStringLiteral("..."), twips(6120, 960, 495, 280), false);

    m_list = new FileListModel(this);
    List1 = new FileListView(m_list, this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setGeometry(twips(120, 1320, 6510, 5325));
    List1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List1->setTextElideMode(Qt::ElideNone);

    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setGeometry(twips(120, 6600, 2580, 495));
    auto *selectGroup = new QButtonGroup(this);
    const QString optionCaptions[2] = {QStringLiteral("Selez.tutti"), QStringLiteral("Deselez.tutti")};
    const QRect optionGeometry[2] = {twips(120, 200, 1215, 195), twips(1320, 200, 1215, 195)};
    for (int i = 0; i < 2; ++i) {
        Option3[i] = new QRadioButton(optionCaptions[i], frame);
        Option3[i]->setObjectName(QStringLiteral("Option3_%1").arg(i));
        Option3[i]->setGeometry(optionGeometry[i]);
        selectGroup->addButton(Option3[i], i);
        connect(Option3[i], &QRadioButton::clicked, this, [this, i] { Option3_Click(i); });
    }

    stepMarker(0, QStringLiteral("1"), twips(6645, 0, 180, 390));
    QPushButton *Command2 =
        pushButton(Button::Command2, "Command2", QStringLiteral("Nuovo elenco files"), twips(6855, 15, 2310, 345), false);
    stepMarker(1, QStringLiteral("2"), twips(6645, 465, 180, 360));
    QPushButton *Command3 = pushButton(Button::Command3, "Command3",
                                       QStringLiteral("Sfoglia / Ricerca   Cartella/Directory..."),
                                       twips(6855, 360, 2310, 495), true);
    stepMarker(2, QStringLiteral("3"), twips(6645, 1050, 180, 360));
    QPushButton *cmdCONFERMA = pushButton(Button::cmdCONFERMA, "cmdCONFERMA",
                                          QStringLiteral("Carica i nomi dei files della estensione indicata"),
                                          twips(6855, 915, 2310, 660), true);
    stepMarker(3, QStringLiteral("4"), twips(6630, 2640, 180, 360));
    QPushButton *Command1 =
        pushButton(Button::Command1, "Command1", QStringLiteral("Creazione INDEX.HTM"), twips(6855, 2520, 2310, 615), true);

    label("Label7", QStringLiteral("Max. n.files per pag.HTM"), twips(6840, 4005, 1815, 255));
    QLineEdit *txtMAX_N_FILES =
        lineEdit(TextBox::txtMAX_N_FILES, "txtMAX_N_FILES", QString(), twips(8685, 3960, 495, 285), true);
    label("Label8", QStringLiteral("Max. immagini per riga"), twips(6855, 4305, 1815, 255));
    QLineEdit *txtMAX_PER_RIGA =
        lineEdit(TextBox::txtMAX_PER_RIGA, "txtMAX_PER_RIGA", QString(), twips(8685, 4275, 495, 285), true);
    QPushButton *cmdIns_File = pushButton(Button::cmdIns_File, "cmdIns_File",
                                          QStringLiteral("Inserisce un solo file in elenco"),
                                          twips(6870, 4710, 2295, 330), false);
    QPushButton *cmdCANC_FILE = pushButton(Button::cmdCANC_FILE, "cmdCANC_FILE",
                                           QStringLiteral("Elimina files selez. da elenco"),
                                           twips(6870, 5040, 2295, 330), false);
    label("Label4", QStringLiteral("N.files trovati"), twips(6960, 5505, 1095, 255));
    QLineEdit *txtNUM_FILE = lineEdit(TextBox::txtNUM_FILE, "txtNUM_FILE", QString(), twips(8040, 5490, 975, 285), false);

    Check1 = new QCheckBox(QStringLiteral("Elimino sfondo"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setGeometry(twips(6735, 5895, 1320, 225));
    connect(Check1, &QCheckBox::clicked, this, &frmALBUM::Check1_Click);
    Check2 = new QCheckBox(QStringLiteral("Elimino titolo"), this);
    Check2->setObjectName(QStringLiteral("Check2"));
    Check2->setGeometry(twips(6735, 6150, 1290, 225));

    auto *caseGroup = new QButtonGroup(this);
    Option1 = new QRadioButton(QStringLiteral("Maiuscole"), this);
    Option1->setObjectName(QStringLiteral("Option1"));
    Option1->setGeometry(twips(8145, 5925, 1080, 195));
    Option2 = new QRadioButton(QStringLiteral("Minuscole"), this);
    Option2->setObjectName(QStringLiteral("Option2"));
    Option2->setGeometry(twips(8145, 6180, 1080, 195));
    caseGroup->addButton(Option1);
    caseGroup->addButton(Option2);
    Option2->setChecked(true);

    stepMarker(6, QStringLiteral("5"), twips(6675, 6555, 180, 360));
    QPushButton *Command5 = pushButton(Button::Command5, "Command5", QStringLiteral("Vedo risultato INDEX.HTM"),
                                       twips(6870, 6495, 1320, 495), false);
    QPushButton *cmdFINE = pushButton(Button::cmdFINE, "cmdFINE", QStringLiteral("F I N E"), twips(8190, 6495, 960, 495), true);
    // It ends the program at any moment, also while a box is up.
    usableUnderDialogs(cmdFINE);

    // The credit banner: a light blue copy with the text drawn again on top of it,
    // 15 twips to the left and 15 down.
    QLabel *shadow = stepMarker(4, creditText, twips(3690, 6705, 2775, 255));
    shadow->setFont(arialFont(9.75));
    QPalette shadowPalette = shadow->palette();
    shadowPalette.setColor(QPalette::WindowText, QColor(128, 128, 255));
    shadow->setPalette(shadowPalette);
    QLabel *credit = stepMarker(5, creditText, twips(3675, 6720, 2895, 255));
    credit->setFont(arialFont(9.75));
    credit->setAttribute(Qt::WA_TranslucentBackground);
    credit->setAutoFillBackground(false);
    credit->raise();

    m_progress = new ProgressPanel(m_platform.progress, this);

    connect(Command1, &QPushButton::clicked, this, &frmALBUM::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmALBUM::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &frmALBUM::Command3_Click);
    connect(Command5, &QPushButton::clicked, this, &frmALBUM::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &frmALBUM::Command6_Click);
    connect(Command7, &QPushButton::clicked, this, &frmALBUM::Command7_Click);
    connect(cmdCONFERMA, &QPushButton::clicked, this, &frmALBUM::cmdCONFERMA_Click);
    connect(cmdIns_File, &QPushButton::clicked, this, &frmALBUM::cmdIns_File_Click);
    connect(cmdCANC_FILE, &QPushButton::clicked, this, &frmALBUM::cmdCANC_FILE_Click);
    connect(cmdFINE, &QPushButton::clicked, this, &frmALBUM::cmdFINE_Click);

    const QList<QWidget *> tabOrder = {txtPATH_RICERCA, txtESTENSIONE, txtNOME_FILE_HTM, Command7, Command6,
                                       Command2, Command3, cmdCONFERMA, Command1, txtMAX_N_FILES,
                                       txtMAX_PER_RIGA, cmdIns_File, cmdCANC_FILE, txtNUM_FILE, Check1,
                                       Check2, Option1, Option2, Command5, cmdFINE,
                                       List1, Option3[0], Option3[1]};
    for (int i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
    nameForScreenReaders();
    txtPATH_RICERCA->setFocus(Qt::OtherFocusReason);
}

// What a screen reader says for each control: a text box by its caption label, the "..."
// buttons and the list by their purpose, a step's button with its number.
void frmALBUM::nameForScreenReaders()
{
    auto find = [this](const char *name) { return findChild<QWidget *>(QString::fromLatin1(name)); };
    const struct { const char *label; const char *control; } captions[] = {
        {"Label1", "txtPATH_RICERCA"}, {"Label2", "txtESTENSIONE"}, {"Label5", "txtNOME_FILE_HTM"},
        {"Label7", "txtMAX_N_FILES"},  {"Label8", "txtMAX_PER_RIGA"}, {"Label4", "txtNUM_FILE"},
    };
    for (const auto &c : captions) {
        auto *label = static_cast<QLabel *>(find(c.label));
        label->setBuddy(find(c.control));
        find(c.control)->setAccessibleName(label->text().trimmed());
    }
    find("txtESTENSIONE")->setAccessibleDescription(static_cast<QLabel *>(find("Label3"))->text().trimmed());

    const struct { const char *marker; const char *button; } steps[] = {
        {"Label6_0", "Command2"}, {"Label6_1", "Command3"}, {"Label6_2", "cmdCONFERMA"},
        {"Label6_3", "Command1"}, {"Label6_6", "Command5"},
    };
    for (const auto &s : steps) {
        auto *marker = static_cast<QLabel *>(find(s.marker));
        auto *button = static_cast<QPushButton *>(find(s.button));
        marker->setBuddy(button);
        button->setAccessibleName(QStringLiteral("Passo ") + marker->text() + QStringLiteral(": ")
                                  + button->text().simplified());
    }
    find("Command7")->setAccessibleName(QStringLiteral("Sfoglia cartella di input immagini"));
    find("Command6")->setAccessibleName(QStringLiteral("Sfoglia cartella del file di output"));
    List1->setAccessibleName(QStringLiteral("Elenco files"));
    find("Frame1")->setAccessibleName(QStringLiteral("Selezione"));
    find("Shape1")->setAccessibleName(QStringLiteral("Opzioni della pagina"));
}

void frmALBUM::Form_Load()
{
    // Each step stands alone: nothing here can stop the window from showing.
    const double width = m_platform.screen.widthPixels();
    setText(TextBox::txtMAX_PER_RIGA, width < 800 ? QStringLiteral("4") : QStringLiteral("5"));
    setText(TextBox::txtMAX_N_FILES, QStringLiteral("9"));
    setEnabled(Button::Command1, false);
    setEnabled(Button::Command5, false);
    setText(TextBox::txtNOME_FILE_HTM, m_platform.fs.programFolder() + QStringLiteral("/index.htm"));
    setText(TextBox::txtPATH_RICERCA, m_platform.fs.homeFolder() + QStringLiteral("/GALVENTORIUM/"));
}

void frmALBUM::commandStarted() { m_platform.progress.commandStarted(); }

void frmALBUM::Command1_Click() { commandStarted(); m_buildCommand->Command1_Click(); }
void frmALBUM::Command2_Click() { commandStarted(); m_listCommands->Command2_Click(); }
void frmALBUM::Command3_Click() { commandStarted(); folderPicker(*this, m_state, m_platform); }
void frmALBUM::Command5_Click() { commandStarted(); resultViewer(m_state, m_platform); }
void frmALBUM::Command6_Click() { commandStarted(); outputPicker(*this, m_state, m_platform); }
void frmALBUM::Command7_Click() { Command3_Click(); }
void frmALBUM::cmdCONFERMA_Click() { commandStarted(); m_listCommands->cmdCONFERMA_Click(); }
void frmALBUM::cmdIns_File_Click() { commandStarted(); m_listCommands->cmdIns_File_Click(); }
void frmALBUM::cmdCANC_FILE_Click() { commandStarted(); m_listCommands->cmdCANC_FILE_Click(); }
void frmALBUM::Option3_Click(int index) { commandStarted(); m_listCommands->Option3_Click(index); }
void frmALBUM::Legge_Dir(const QString &Path_Ricerca) { m_listCommands->Legge_Dir(Path_Ricerca); }
int frmALBUM::Livello() const { return m_listCommands->Livello; }

void frmALBUM::Check1_Click()
{
    // The build reads the box when it runs.
}

void frmALBUM::cmdFINE_Click()
{
    m_platform.events.requestQuit();
    hide();
}

void frmALBUM::closeEvent(QCloseEvent *event)
{
    m_platform.events.requestQuit();
    event->accept();
}

QLineEdit *frmALBUM::box(TextBox id) const { return m_boxes[int(id)]; }
QPushButton *frmALBUM::button(Button id) const { return m_buttons[int(id)]; }

QString frmALBUM::text(TextBox id) const { return box(id)->text(); }
void frmALBUM::setText(TextBox id, const QString &text) { box(id)->setText(text); }

bool frmALBUM::isEnabled(Button id) const
{
    // A command locked by a running build keeps, and reports, the state it will get back.
    if (m_lockDepth > 0)
        for (const auto &saved : m_lockedStates)
            if (saved.first == button(id))
                return saved.second;
    return button(id)->isEnabled();
}

void frmALBUM::setEnabled(Button id, bool enabled)
{
    if (m_lockDepth > 0)
        for (auto &saved : m_lockedStates)
            if (saved.first == button(id)) {
                saved.second = enabled;
                return;
            }
    QWidget *const had = focusWidget();
    button(id)->setEnabled(enabled);
    if (!enabled && had == button(id))
        focusParked(had);
    else if (enabled)
        giveFocusBack(button(id));
}

// Qt hands the focus of a disabled control to the next one in the tab order: the scan
// button would leave it on the build button, a build on F I N E, where Space starts a
// build or ends the program. The focus goes back unless the user has moved it meanwhile.
void frmALBUM::focusParked(QWidget *owner)
{
    m_focusOwner = owner;
    m_focusParking = focusWidget();
}

void frmALBUM::giveFocusBack(QWidget *enabled)
{
    if (!m_focusOwner || m_focusOwner != enabled)
        return;
    if (focusWidget() == m_focusParking && enabled->isEnabled())
        enabled->setFocus(Qt::OtherFocusReason);
    m_focusOwner.clear();
    m_focusParking.clear();
}

bool frmALBUM::upperCase() const { return Option1->isChecked(); }
bool frmALBUM::check1() const { return Check1->isChecked(); }
bool frmALBUM::check2() const { return Check2->isChecked(); }

int frmALBUM::listCount() const { return m_list->count(); }
QString frmALBUM::listText(int index) const
{
    return index >= 0 && index < m_list->count() ? m_list->at(index) : QString();
}
void frmALBUM::listAppend(const QString &text) { m_list->append(text); }
void frmALBUM::listAppend(const QString &folder, QStringView name) { m_list->append(folder, name); }
void frmALBUM::listRemove(int index) { m_list->removeAt(index); }
void frmALBUM::listClear() { m_list->replace({}); }

bool frmALBUM::listSelected(int index) const
{
    m_list->flush();
    return List1->selectionModel()->isSelected(m_list->index(index));
}

void frmALBUM::listSetSelected(int index, bool selected)
{
    m_list->flush();
    List1->selectionModel()->select(m_list->index(index),
                                    selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void frmALBUM::listSetAllSelected(bool selected)
{
    m_list->flush();
    if (!selected) {
        List1->selectionModel()->clearSelection();
        return;
    }
    if (m_list->count() > 0)
        List1->selectionModel()->select(QItemSelection(m_list->index(0), m_list->index(m_list->count() - 1)),
                                        QItemSelectionModel::Select);
}

int frmALBUM::listCurrentIndex() const
{
    const QModelIndex current = List1->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

QStringList frmALBUM::listEntries() const { return m_list->entries(); }
void frmALBUM::listReplace(const QStringList &entries) { m_list->replace(entries); }

void frmALBUM::lockForBuild(bool locked)
{
    if (locked) {
        if (m_lockDepth++ > 0)
            return;
        QWidget *const had = focusWidget();
        for (QWidget *child : findChildren<QWidget *>()) {
            if (child == button(Button::cmdFINE) || child == m_progress || child->parentWidget() != this)
                continue;
            m_lockedStates.append({child, child->isEnabled()});
            child->setEnabled(false);
        }
        if (had && had != focusWidget())
            focusParked(had);
    } else if (m_lockDepth > 0 && --m_lockDepth == 0) {
        const auto saved = std::exchange(m_lockedStates, {});
        for (const auto &s : saved)
            s.first->setEnabled(s.second);
        if (m_focusOwner)
            giveFocusBack(m_focusOwner);
    }
}

}  // namespace gal
