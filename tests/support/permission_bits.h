#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace testsupport {

// While it lives, the calling thread is held to files' permission bits as an ordinary user is, also when
// the tests run as root (CI): the capabilities that override them are taken out of its effective set, and
// put back at the end. held() is false when that could not be done.
class PermissionBitsHold {
public:
    PermissionBitsHold()
    {
        m_header.version = _LINUX_CAPABILITY_VERSION_3;
        m_header.pid = 0;
        if (syscall(SYS_capget, &m_header, m_old) != 0)
            return;
        __user_cap_data_struct lowered[2] = {m_old[0], m_old[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        m_held = syscall(SYS_capset, &m_header, lowered) == 0;
    }
    ~PermissionBitsHold()
    {
        if (m_held)
            syscall(SYS_capset, &m_header, m_old);
    }
    PermissionBitsHold(const PermissionBitsHold &) = delete;
    PermissionBitsHold &operator=(const PermissionBitsHold &) = delete;

    bool held() const { return m_held; }

private:
    __user_cap_header_struct m_header{};
    __user_cap_data_struct m_old[2]{};
    bool m_held = false;
};

} // namespace testsupport
