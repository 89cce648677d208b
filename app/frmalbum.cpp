/*
 * Builds the program's main window from a table of control descriptions and routes its clicks to
 * the code that does the work. The constructor turns the table into widgets, wraps them in one
 * controls object, hands that to the list and build commands, connects the clicks and last fills
 * in the starting values. Widgets are found again by object name, so the names in the table and
 * those in the code have to agree. A handler that starts work first tells the progress model, then
 * passes control to a command object, a picker or the result viewer.
 */
#include "app/frmalbum.h"

#include "app/file_list_model.h"
#include "app/file_list_view.h"
#include "app/pickers.h"
#include "app/progress_panel.h"
#include "app/window_aids.h"
#include "app/window_controls.h"
#include "app/window_icon.h"
#include "app/wrap_button.h"
#include "generation/build_command.h"
#include "medialist/list_commands.h"
#include "platform/qt/qt_platform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace gal {

namespace {

// Geometry is kept in the window designer's twips; 15 twips are one pixel.
QRect twips(int left, int top, int width, int height)
{
    // Each value is rounded on its own, so edges that meet in twips can part by a pixel: left 20
    // and width 20 give 1 + 1 = 2, while a neighbour at left 40 starts at 3.
    return QRect(qRound(left / 15.0), qRound(top / 15.0), qRound(width / 15.0), qRound(height / 15.0));
}

// The designer's 8.25-point sans; Liberation Sans Narrow is the Debian face in which
// every caption fits its control at these sizes.
QFont windowFont(double points = 8.25, bool bold = false)
{
    QFont font(QStringLiteral("Liberation Sans Narrow"));
    font.setStyleHint(QFont::SansSerif);
    // Set in pixels at a fixed 96 per inch, because the controls have fixed pixel sizes too: 8.25
    // points become 11 pixels and 13.5 become 18, whatever the screen's own density.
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

}  // namespace

frmALBUM::frmALBUM(SharedState &state, Platform &platform, QWidget *parent)
    : QWidget(parent), m_state(state), m_platform(platform)
{
    setObjectName(QStringLiteral("frmALBUM"));
    setWindowTitle(QStringLiteral("Galventorium - album di immagini per il web, a cura del gruppo Galventorium"));
    setWindowIcon(makeWindowIcon());
    setFont(windowFont());
    setFixedSize(twips(0, 0, layout::windowWidthTwips, layout::windowHeightTwips).size());
    // Has to come first: it sets m_list, m_listView and m_progress, which the next statements use.
    createControls();
    m_controls =
        std::make_unique<WindowControls>(*this, *m_list, *m_listView, QList<QWidget *>{button(u"cmdFINE"), m_progress});
    // The lambda looks up m_controls each time it is called, so it relies on this window and on
    // the object made just above.
    m_listView->setSortSupport(
        {&platform.progress, &platform.events, [this](bool locked) { m_controls->lockForBuild(locked); }});
    m_listCommands = std::make_unique<ListCommands>(*m_controls, state, platform);
    m_buildCommand = std::make_unique<BuildCommand>(*m_controls, state, platform);
    connectCommands();
    addWindowAids(*this, *m_controls, state, platform);
    // Comes after m_controls is made, since it writes the starting values through it.
    Form_Load();
}

// Defined here because the header only declares the classes held by unique_ptr, and deleting them
// needs their full definitions. The members go in reverse order, so both command objects are gone
// before the m_controls they were given.
frmALBUM::~frmALBUM() = default;

FormControls &frmALBUM::controls() { return *m_controls; }

// Searches the whole tree below the window and gives null when no button has the name.
QAbstractButton *frmALBUM::button(QStringView name) const { return findChild<QAbstractButton *>(name.toString()); }

void frmALBUM::createControls()
{
    using layout::Kind;
    const QList<layout::Control> &table = layout::windowControls();
    QList<QPair<int, QWidget *>> tabOrder;
    // The table's order matters: a control finds its parent by name, and the name is set only
    // after the control is made, so a parent has to stand before its children.
    for (const layout::Control &c : table) {
        QWidget *w = createControl(c);
        w->setObjectName(c.name.toString());
        if (!c.accessibleName.isEmpty())
            w->setAccessibleName(c.accessibleName.toString());
        // A control whose tab number is 0 or less stays out of the explicit Tab chain.
        if (c.tab > 0)
            tabOrder.append({c.tab, w});
    }
    // What a screen reader says of a control that a label speaks of: a text box by its
    // caption, a step's button with its number.
    for (const layout::Control &c : table) {
        // A second pass over the table, because a label may stand before the control it speaks of.
        if (c.speaksOf.isEmpty())
            continue;
        auto *label = findChild<QLabel *>(c.name.toString());
        QWidget *of = findChild<QWidget *>(c.speaksOf.toString());
        const QString text = label->text().trimmed();
        // A hint adds a description and leaves the accessible name alone; it does not become the
        // control's buddy either.
        if (c.kind == Kind::Hint) {
            of->setAccessibleDescription(text);
            continue;
        }
        label->setBuddy(of);
        // A marker "2" for a button whose text is "Crea" and "album" on two lines gives "Passo 2:
        // Crea album", as simplified() turns the line break into a space. The cast needs the
        // target of a step marker to be a button.
        if (c.kind == Kind::StepMarker)
            of->setAccessibleName(QStringLiteral("Passo ") + text + QStringLiteral(": ")
                                  + static_cast<QAbstractButton *>(of)->text().simplified());
        else
            of->setAccessibleName(text);
    }
    // setTabOrder links one pair at a time, so the chain has to be built from its start: first to
    // second, then second to third.
    std::sort(tabOrder.begin(), tabOrder.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (qsizetype i = 0; i + 1 < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i].second, tabOrder[i + 1].second);
    if (!tabOrder.isEmpty())
        tabOrder.first().second->setFocus(Qt::OtherFocusReason);
}

QWidget *frmALBUM::createControl(const layout::Control &c)
{
    using layout::Kind;
    using layout::Look;
    QWidget *const parent = c.parent.isEmpty() ? this : findChild<QWidget *>(c.parent.toString());
    const QString text = c.text.toString();
    QWidget *w = nullptr;
    switch (c.kind) {
    case Kind::Caption:
    case Kind::Hint:
    case Kind::StepMarker:
    case Kind::Credit: {
        auto *label = c.look == Look::Shadow ? new ShadowLabel(text, parent) : new QLabel(text, parent);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        w = label;
        break;
    }
    case Kind::TextBox: w = new QLineEdit(text, parent); break;
    case Kind::Button: {
        auto *button = new WrapButton(text, parent);
        button->setAutoDefault(false);
        w = button;
        break;
    }
    case Kind::FileList:
        // These pointers are kept for the constructor, so the table has to hold a file list. The
        // model belongs to the window, the view to its parent widget.
        m_list = new FileListModel(this);
        m_listView = new FileListView(m_list, parent);
        m_listView->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_listView->setTextElideMode(Qt::ElideNone);
        w = m_listView;
        break;
    case Kind::Frame:
    case Kind::Shape: {
        auto *frame = new QFrame(parent);
        frame->setFrameShape(QFrame::Box);
        frame->setFrameShadow(c.kind == Kind::Frame ? QFrame::Sunken : QFrame::Plain);
        // A shape is mere decoration: clicks pass through it, and it lies below its siblings so
        // that it covers none of them.
        if (c.kind == Kind::Shape) {
            frame->setAttribute(Qt::WA_TransparentForMouseEvents);
            frame->lower();
        }
        w = frame;
        break;
    }
    case Kind::Option: {
        // The selection options run a command of the list when they are clicked.
        auto *option =
            c.name.startsWith(u"Option3_") ? new CommandOption(text, parent) : new QRadioButton(text, parent);
        // The option buttons of one parent form one group, exactly one of them selected.
        auto *group = parent->findChild<QButtonGroup *>(QString(), Qt::FindDirectChildrenOnly);
        // The first option of a parent makes the group and later ones find it as the parent's
        // direct child, so options under different parents do not switch each other off.
        if (!group)
            group = new QButtonGroup(parent);
        group->addButton(option);
        // Checked only once it is in the group, so that the group can clear the option selected
        // before; if the table marks two, the later one wins.
        option->setChecked(c.selected);
        w = option;
        break;
    }
    case Kind::Check: w = new QCheckBox(text, parent); break;
    case Kind::Progress:
        // Returns early: the panel gets its geometry through its constructor and skips the shared
        // face and look settings below. The caller still gives it its name and Tab place.
        m_progress = new ProgressPanel(m_platform.progress, twips(c.left, c.top, c.width, c.height), parent);
        return m_progress;
    }
    w->setGeometry(twips(c.left, c.top, c.width, c.height));
    switch (c.face) {
    case layout::Face::Window: break;
    case layout::Face::Bold: w->setFont(windowFont(8.25, true)); break;
    case layout::Face::Step: w->setFont(windowFont(13.5, true)); break;
    case layout::Face::Hint: w->setFont(arialFont(9)); break;
    case layout::Face::Credit: w->setFont(arialFont(9.75)); break;
    }
    QPalette palette = w->palette();
    switch (c.look) {
    case Look::Plain: break;
    case Look::LightYellow:
        palette.setColor(QPalette::Base, lightYellow);
        w->setPalette(palette);
        break;
    case Look::Shadow:
        palette.setColor(QPalette::WindowText, QColor(128, 128, 255));
        w->setPalette(palette);
        break;
    // raise() lifts the control above the siblings made so far; those that come later in the table
    // still lie over it.
    case Look::OnTop:
        w->setAttribute(Qt::WA_TranslucentBackground);
        w->setAutoFillBackground(false);
        w->raise();
        break;
    }
    return w;
}

void frmALBUM::connectCommands()
{
    // The handlers take no argument; Qt drops the checked flag that clicked() carries.
    const struct {
        QStringView button;
        void (frmALBUM::*click)();
    } commands[] = {
        {u"Command1", &frmALBUM::Command1_Click},
        {u"Command2", &frmALBUM::Command2_Click},
        {u"Command3", &frmALBUM::Command3_Click},
        {u"Command5", &frmALBUM::Command5_Click},
        {u"Command6", &frmALBUM::Command6_Click},
        {u"Command7", &frmALBUM::Command7_Click},
        {u"cmdCONFERMA", &frmALBUM::cmdCONFERMA_Click},
        {u"cmdIns_File", &frmALBUM::cmdIns_File_Click},
        {u"cmdCANC_FILE", &frmALBUM::cmdCANC_FILE_Click},
        {u"cmdFINE", &frmALBUM::cmdFINE_Click},
        {u"Check1", &frmALBUM::Check1_Click},
    };
    for (const auto &c : commands)
        connect(button(c.button), &QAbstractButton::clicked, this, c.click);
    // The index is captured by value, since the lambda runs long after the loop has ended.
    for (int i = 0; i < 2; ++i)
        connect(button(QStringLiteral("Option3_%1").arg(i)), &QAbstractButton::clicked, this,
                [this, i] { Option3_Click(i); });
    // It ends the program at any moment, also while a box is up.
    usableUnderDialogs(button(u"cmdFINE"));
}

void frmALBUM::Form_Load()
{
    // Each step stands alone: nothing here can stop the window from showing.
    FormControls &form = *m_controls;
    form.setText(TextBox::txtMAX_PER_RIGA, m_platform.screen.cellsPerRow());
    form.setText(TextBox::txtMAX_N_FILES, QStringLiteral("9"));
    // Command1 runs the build and Command5 shows a result, so neither is offered at the start.
    form.setEnabled(Button::Command1, false);
    form.setEnabled(Button::Command5, false);
    form.setText(TextBox::txtNOME_FILE_HTM, startOutputPage(m_platform.fs));
    form.setText(TextBox::txtPATH_RICERCA, m_platform.fs.homeFolder() + QStringLiteral("/GALVENTORIUM/"));
}

void frmALBUM::commandStarted() { m_platform.progress.commandStarted(); }

void frmALBUM::Command1_Click()
{
    commandStarted();
    m_buildCommand->Command1_Click();
}
void frmALBUM::Command2_Click()
{
    commandStarted();
    m_listCommands->Command2_Click();
}
void frmALBUM::Command3_Click()
{
    commandStarted();
    folderPicker(*m_controls, m_state, m_platform);
}
void frmALBUM::Command5_Click()
{
    commandStarted();
    resultViewer(m_state, m_platform);
}
void frmALBUM::Command6_Click()
{
    commandStarted();
    outputPicker(*m_controls, m_state, m_platform);
}
// Goes through Command3_Click, which already calls commandStarted(), so the call is not repeated
// here.
void frmALBUM::Command7_Click() { Command3_Click(); }
void frmALBUM::cmdCONFERMA_Click()
{
    commandStarted();
    m_listCommands->cmdCONFERMA_Click();
}
void frmALBUM::cmdIns_File_Click()
{
    commandStarted();
    m_listCommands->cmdIns_File_Click();
}
void frmALBUM::cmdCANC_FILE_Click()
{
    commandStarted();
    m_listCommands->cmdCANC_FILE_Click();
}
void frmALBUM::Option3_Click(int index)
{
    commandStarted();
    m_listCommands->Option3_Click(index);
}
// Called directly, the scan does not pass through commandStarted(), so the last summary is not
// cleared here.
void frmALBUM::Legge_Dir(const QString &Path_Ricerca) { m_listCommands->Legge_Dir(Path_Ricerca); }
int frmALBUM::Livello() const { return m_listCommands->Livello; }

void frmALBUM::Check1_Click()
{
    // The build reads the box when it runs.
}

// Hides the window instead of closing it, so closeEvent does not run and the quit is requested
// once.
void frmALBUM::cmdFINE_Click()
{
    m_platform.events.requestQuit();
    hide();
}

// Closing the window by its frame makes the same quit request as cmdFINE.
void frmALBUM::closeEvent(QCloseEvent *event)
{
    m_platform.events.requestQuit();
    event->accept();
}

}  // namespace gal
