#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace gal {

// SIGTERM and SIGINT (a desktop session logging out, Ctrl+C in a terminal) end the program
// as "F I N E" does: the handler only wakes the event loop, which runs `quit` there, also
// while a build or a box is under way.
class QuitSignals : public QObject {
public:
    explicit QuitSignals(std::function<void()> quit);
    ~QuitSignals() override;

private:
    void wake();

    std::function<void()> m_quit;
    QSocketNotifier *m_notifier = nullptr;
};

}  // namespace gal
