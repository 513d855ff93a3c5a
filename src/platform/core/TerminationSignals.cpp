/*
 * Turns three termination signals into a Qt signal emitted from the event loop. Blocking keeps
 * them pending, the signalfd makes them readable, and the notifier calls readSignal() to emit
 * received().
 */
#include "platform/core/TerminationSignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace zorv {

namespace {

sigset_t terminationSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

} // namespace

void blockTerminationSignals()
{
    const sigset_t set = terminationSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    const sigset_t set = terminationSet();
    m_fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    // Without a descriptor the object exists but emits nothing.
    if (m_fd < 0) return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
}

TerminationSignals::~TerminationSignals()
{
    // The notifier goes first, so it does not watch a closed descriptor.
    delete m_notifier;
    if (m_fd >= 0) ::close(m_fd);
}

void TerminationSignals::readSignal()
{
    // The descriptor is non-blocking: once drained, read() fails and the loop ends.
    signalfd_siginfo info{};
    while (::read(m_fd, &info, sizeof info) == ssize_t(sizeof info)) Q_EMIT received(int(info.ssi_signo));
}

} // namespace zorv
