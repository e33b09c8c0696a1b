/*
 * Wraps an eventfd, whose counter stays readable until it is read: a notification sent before the
 * wait is not lost, and several merge into one.
 */
#include "console/engine/CRunSignal.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {
thread_local std::shared_ptr<CRunSignal> t_current;
}

CRunSignal::CRunSignal() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CRunSignal::~CRunSignal()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CRunSignal::notify()
{
    const uint64_t one = 1;
    if (m_fd >= 0)
        [[maybe_unused]] ssize_t n = ::write(m_fd, &one, sizeof one);
}

void CRunSignal::clear()
{
    // One read takes every pending notification; with none it returns at once.
    uint64_t value;
    if (m_fd >= 0)
        [[maybe_unused]] ssize_t n = ::read(m_fd, &value, sizeof value);
}

std::shared_ptr<CRunSignal> CRunSignal::current()
{
    return t_current;
}

void CRunSignal::setCurrent(std::shared_ptr<CRunSignal> signal)
{
    t_current = std::move(signal);
}
