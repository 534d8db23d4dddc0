#pragma once

#include <QByteArray>
#include <optional>

namespace testsupport {

// Sets an environment variable for as long as it lives, then puts back what was there
// before (the old value, or no variable at all).
class ScopedEnv {
public:
    ScopedEnv(QByteArray name, const QByteArray &value) : m_name(std::move(name)) {
        if (qEnvironmentVariableIsSet(m_name.constData()))
            m_saved = qgetenv(m_name.constData());
        qputenv(m_name.constData(), value);
    }
    ~ScopedEnv() {
        if (m_saved)
            qputenv(m_name.constData(), *m_saved);
        else
            qunsetenv(m_name.constData());
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    QByteArray m_name;
    std::optional<QByteArray> m_saved;
};

} // namespace testsupport
