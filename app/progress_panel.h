#pragma once

#include "platform/progress.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace gal {

// The progress of a scan or a build, in the free band of the window's right column
// between the steps 3 and 4, and in front of the window title. It reads the figures when
// the window handles its events: at most once per round of events, however many files
// were done meanwhile.
class ProgressPanel : public QWidget {
    Q_OBJECT
public:
    ProgressPanel(ProgressModel &model, const QRect &geometry, QWidget *window);
    ~ProgressPanel() override;

    // Shows the figures as they stand now.
    void refresh();

private:
    void showTitle(const ProgressModel::View &view);

    ProgressModel &m_model;
    QWidget *m_window;
    QString m_ownTitle;
    QLabel *m_line1;
    QLabel *m_line2;
    QProgressBar *m_bar;
    // The time shown goes on while a long copy gives no news.
    QTimer m_clock;
    qint64 m_titleAt = -1;
    ProgressModel::Phase m_titlePhase = ProgressModel::Phase::Idle;
};

}  // namespace gal
