/*
 * Shows the state of a progress model as two lines of text, a bar and a prefix to the window
 * title. News from the model is queued to the event loop, where refresh takes one snapshot and
 * draws everything from it. A timer calls the same routine while work is under way. Line texts,
 * bar figures and the title are set only when they differ from what is shown.
 */
#include "app/progress_panel.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>

namespace gal {

namespace {

// The title goes to the window manager: a few changes a second are plenty.
constexpr qint64 titleEveryMs = 250;
constexpr int clockEveryMs = 500;

QLabel *line(const char *name, int top, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(0, top, parent->width(), 15);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

void setElided(QLabel *label, const QString &text, Qt::TextElideMode mode)
{
    const QString shown = label->fontMetrics().elidedText(text, mode, label->width());
    if (label->text() != shown)
        label->setText(shown);
    // The whole text for a screen reader and as a tip, where the line had to be cut.
    const QString whole = shown == text ? QString() : text;
    // When the text fits again `whole` is empty, which clears the tip and the name left by an
    // earlier cut.
    if (label->toolTip() != whole) {
        label->setToolTip(whole);
        label->setAccessibleName(whole);
    }
}

}  // namespace

// The window's title is read once, here, so it has to be set before the panel is made: later
// titles are built in front of this copy.
ProgressPanel::ProgressPanel(ProgressModel &model, const QRect &geometry, QWidget *window)
    : QWidget(window), m_model(model), m_window(window), m_ownTitle(window->windowTitle())
{
    // Comes before the lines and the bar, which take their widths from the panel.
    setGeometry(geometry);
    m_line1 = line("progressLine1", 0, this);
    m_line2 = line("progressLine2", 15, this);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("progressBar"));
    m_bar->setAccessibleName(QStringLiteral("Avanzamento"));
    m_bar->setGeometry(0, 34, width(), 14);
    m_bar->setTextVisible(false);
    hide();

    m_clock.setInterval(clockEveryMs);
    connect(&m_clock, &QTimer::timeout, this, &ProgressPanel::refresh);
    // Queued, so the model's caller does not wait for the drawing, which runs later in the panel's
    // own thread.
    m_model.setListener([this] { QMetaObject::invokeMethod(this, &ProgressPanel::refresh, Qt::QueuedConnection); });
}

// The listener holds `this`, so it has to go with the panel; the model must outlive the panel for
// this call.
ProgressPanel::~ProgressPanel() { m_model.setListener(nullptr); }

void ProgressPanel::refresh()
{
    const ProgressModel::View v = m_model.view();
    // A summary stays visible but no longer changes with time, so the clock runs for neither it
    // nor the idle state.
    const bool working = v.phase != ProgressModel::Phase::Idle && v.phase != ProgressModel::Phase::Summary;
    if (working && !m_clock.isActive())
        m_clock.start();
    else if (!working)
        m_clock.stop();

    setVisible(v.phase != ProgressModel::Phase::Idle);
    QString line1 = v.line1, line2 = v.line2;
    // A summary too long for its line goes on over the second one, at a comma.
    const QFontMetrics metrics = m_line1->fontMetrics();
    if (v.phase == ProgressModel::Phase::Summary && line2.isEmpty()
        && metrics.horizontalAdvance(line1) > m_line1->width()) {
        // Goes from the last comma back, so the first line keeps as much as fits: "a, b, c"
        // becomes "a, b," over "c", or else "a," over "b, c". If no part fits, the line stays
        // whole and is elided below. Stopping at 0 also keeps `comma - 1` from becoming -1, which
        // would search from the end again.
        for (qsizetype comma = line1.lastIndexOf(QStringLiteral(", ")); comma > 0;
             comma = line1.lastIndexOf(QStringLiteral(", "), comma - 1)) {
            if (metrics.horizontalAdvance(line1.left(comma + 1)) <= m_line1->width()) {
                line2 = line1.mid(comma + 2);
                line1.truncate(comma + 1);
                break;
            }
        }
    }
    // The whole of what a cut line says.
    setToolTip(v.phase == ProgressModel::Phase::Summary && !v.line2.isEmpty() ? v.line1 + u'\n' + v.line2 : QString());
    setElided(m_line1, line1, Qt::ElideRight);
    // A path is cut at its start, so that the file name at its end stays readable.
    setElided(m_line2, line2, v.line2IsPath ? Qt::ElideLeft : Qt::ElideRight);
    m_bar->setVisible(v.bar);
    if (m_bar->maximum() != v.barMaximum)
        m_bar->setRange(0, v.barMaximum);
    if (m_bar->value() != v.barValue)
        m_bar->setValue(v.barValue);
    showTitle(v);
}

void ProgressPanel::showTitle(const ProgressModel::View &v)
{
    const qint64 now = m_model.time();
    // A new phase shows at once, and so does the first title, while m_titleAt is -1. Within a
    // phase, a change 100 ms after the last is skipped and one after 250 ms is written; a skipped
    // title is not kept, as the next refresh makes a current one.
    if (v.phase == m_titlePhase && m_titleAt >= 0 && now - m_titleAt < titleEveryMs)
        return;
    const QString title = v.title.isEmpty() ? m_ownTitle : v.title + QStringLiteral(" - ") + m_ownTitle;
    if (m_window->windowTitle() != title)
        m_window->setWindowTitle(title);
    m_titlePhase = v.phase;
    m_titleAt = now;
}

}  // namespace gal
