/*
 * Decides by a named mutex which copy is first and passes a later copy's directory and arguments
 * to it in a WM_COPYDATA message. The first copy keeps the mutex and a window whose procedure
 * decodes the block and queues handedOver; a later copy finds that window by class and title and
 * sends to it. The window's user data links the procedure to the guard, so the guard must outlive
 * the window.
 */
#include "host/singleinstance.h"

#include "host/handoverpayload.h"

#include <QtCore/QMetaObject>

#include <string>

#include <windows.h>

namespace orv {

namespace {

LRESULT CALLBACK handOverWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COPYDATA)
        return DefWindowProcW(window, message, wParam, lParam);

    auto *guard = reinterpret_cast<SingleInstanceGuard *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    const auto *data = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
    if (guard && data) {
        // Copies the bytes, because lpData is valid only while the message is being handled.
        const QByteArray block(static_cast<const char *>(data->lpData),
                               static_cast<qsizetype>(data->cbData));
        if (const auto texts = decodeHandOver(static_cast<quint32>(data->dwData), block)) {
            // Answer the sender at once; bring the window forward from the event loop.
            QMetaObject::invokeMethod(
                guard, [guard, texts = *texts] { Q_EMIT guard->handedOver(texts); },
                Qt::QueuedConnection);
        }
    }
    // Every code, known or not, is acknowledged.
    return TRUE;
}

} // namespace

struct SingleInstanceGuard::Platform {
    HANDLE mutex = nullptr;
    HWND window = nullptr;
    std::wstring className;

    // The window goes before its class, which cannot be unregistered while a window of it exists.
    // An empty className means nothing was registered.
    ~Platform()
    {
        if (window)
            DestroyWindow(window);
        if (!className.empty())
            UnregisterClassW(className.c_str(), GetModuleHandleW(nullptr));
        if (mutex)
            CloseHandle(mutex);
    }
};

SingleInstanceGuard::SingleInstanceGuard(QString identifier, QObject *parent)
    : QObject(parent)
    , m_identifier(std::move(identifier))
    , m_platform(std::make_unique<Platform>())
{
}

SingleInstanceGuard::~SingleInstanceGuard() = default;

SingleInstanceGuard::Claim SingleInstanceGuard::claim(const QString &workingDirectory,
                                                      const QStringList &arguments)
{
    const std::wstring id = m_identifier.toStdWString();
    const std::wstring mutexName = id + L"-sim";
    const std::wstring className = id + L"-sic";
    const std::wstring windowTitle = id + L"-siw";
    HINSTANCE instance = GetModuleHandleW(nullptr);

    HANDLE mutex = CreateMutexW(nullptr, TRUE, mutexName.c_str());
    // Read straight after CreateMutexW, before another call can overwrite the last error.
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (mutex && !existed) {
        m_platform->mutex = mutex;

        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = handOverWindowProc;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = className.c_str();
        if (RegisterClassExW(&windowClass))
            m_platform->className = className;

        HWND window =
            CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_NOACTIVATE,
                            className.c_str(), windowTitle.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                            nullptr, instance, nullptr);
        // Without a window this copy is still First, but later ones find no target and start
        // Alongside.
        if (window) {
            SetWindowLongPtrW(window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            m_platform->window = window;
        }
        return Claim::First;
    }
    // A handle kept here would keep the name alive after the first copy ends, and a new start
    // would then not become First.
    if (mutex)
        CloseHandle(mutex);

    HWND target = FindWindowW(className.c_str(), windowTitle.c_str());
    if (!target)
        return Claim::Alongside;

    DWORD processId = 0;
    GetWindowThreadProcessId(target, &processId);
    // Windows limits which process may take the foreground; this passes the permission on, so the
    // first copy can bring its window forward.
    AllowSetForegroundWindow(processId);

    QByteArray block = encodeHandOver(workingDirectory, arguments);
    COPYDATASTRUCT data{};
    data.dwData = kHandOverNulSeparated;
    data.cbData = static_cast<DWORD>(block.size());
    data.lpData = block.data();
    DWORD_PTR result = 0;
    // Blocks until the message is handled or the time is up, so block stays valid meanwhile. The
    // outcome is not checked: a timeout also gives HandedOver.
    SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                        kHandOverTimeoutMs, &result);
    return Claim::HandedOver;
}

} // namespace orv
