#include "x11/x11windows.h"

#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <set>
#include <tuple>
#include <type_traits>
#include <vector>

#include "platform/processinfo.h"

// Xlib's macros clash with Qt names: include it after Qt.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>

namespace rv57 {

namespace {

// The X resource extension's record for asking which client made a window (its type is taken
// from the query's parameter).
template <typename R, typename... A>
std::tuple<A...> ParameterTypes(R (*)(A...));
using ClientIdQuery =
    std::remove_pointer_t<std::tuple_element_t<2, decltype(ParameterTypes(&XResQueryClientIds))>>;

}  // namespace

struct X11WindowWatcher::Impl {
    Display* dpy = nullptr;
    Window root = 0;
    Atom clientList = 0, wmPid = 0, wmCheck = 0;
    bool useClientList = false;
    bool hasXRes = false;
    std::set<Window> known;  // windows reported as appeared
    std::unique_ptr<QSocketNotifier> notifier;

    ~Impl() {
        notifier.reset();
        if (dpy) XCloseDisplay(dpy);
    }

    // A window manager announces itself on the root window.
    bool WindowManagerRuns() {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool ok = XGetWindowProperty(dpy, root, wmCheck, 0, 1, False, XA_WINDOW, &type,
                                           &format, &count, &after, &data) == Success &&
                        type == XA_WINDOW && count == 1;
        if (data) XFree(data);
        return ok;
    }

    std::vector<Window> ClientList() {
        std::vector<Window> out;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, root, clientList, 0, 65536, False, XA_WINDOW, &type, &format,
                               &count, &after, &data) == Success &&
            type == XA_WINDOW && format == 32 && data)
            out.assign(reinterpret_cast<Window*>(data), reinterpret_cast<Window*>(data) + count);
        if (data) XFree(data);
        return out;
    }

    int PidOf(Window w) {
        if (hasXRes) {
            // Ask the X server for the process id of the client that made the window.
            ClientIdQuery wanted{w, XRES_CLIENT_ID_PID_MASK};
            long count = 0;
            XResClientIdValue* values = nullptr;
            if (XResQueryClientIds(dpy, 1, &wanted, &count, &values) == Success) {
                pid_t pid = -1;
                for (long i = 0; i < count && pid <= 0; ++i) pid = XResGetClientPid(&values[i]);
                XResClientIdsDestroy(count, values);
                if (pid > 0) return pid;
            }
        }
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        int pid = 0;
        if (XGetWindowProperty(dpy, w, wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data) == Success &&
            type == XA_CARDINAL && format == 32 && count == 1 && data)
            pid = static_cast<int>(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return pid > 0 ? pid : 0;
    }
};

namespace {

// A window that vanished between the event and our question is no error worth a word.
int IgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

X11WindowWatcher::X11WindowWatcher(QString procRoot) : procRoot_(std::move(procRoot)) {}

X11WindowWatcher::~X11WindowWatcher() = default;

bool X11WindowWatcher::Running() const {
    return impl_ != nullptr;
}

bool X11WindowWatcher::UsesClientList() const {
    return impl_ && impl_->useClientList;
}

bool X11WindowWatcher::Start() {
    if (impl_) return true;
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    XSetErrorHandler(IgnoreErrors);
    auto impl = std::make_unique<Impl>();
    impl->dpy = dpy;
    impl->root = DefaultRootWindow(dpy);
    impl->clientList = XInternAtom(dpy, "_NET_CLIENT_LIST", False);
    impl->wmPid = XInternAtom(dpy, "_NET_WM_PID", False);
    impl->wmCheck = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    int event = 0, error = 0, major = 0, minor = 0;
    impl->hasXRes = XResQueryExtension(dpy, &event, &error) &&
                    XResQueryVersion(dpy, &major, &minor) &&
                    (major > 1 || (major == 1 && minor >= 2));
    impl->useClientList = impl->WindowManagerRuns();
    // Windows that already exist are not news.
    if (impl->useClientList) {
        XSelectInput(dpy, impl->root, PropertyChangeMask);
        for (Window w : impl->ClientList()) impl->known.insert(w);
    } else {
        XSelectInput(dpy, impl->root, SubstructureNotifyMask);
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(dpy, impl->root, &rootReturn, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) impl->known.insert(children[i]);
            if (children) XFree(children);
        }
    }
    XFlush(dpy);
    impl->notifier =
        std::make_unique<QSocketNotifier>(ConnectionNumber(dpy), QSocketNotifier::Read);
    connect(impl->notifier.get(), &QSocketNotifier::activated, this, [this] { Process(); });
    impl_ = std::move(impl);
    return true;
}

void X11WindowWatcher::Stop() {
    impl_.reset();
}

void X11WindowWatcher::Process() {
    // Questions asked while reporting may read further events into Xlib's queue, where the
    // socket notifier would not see them: go on until the queue stays empty.
    while (impl_ && XPending(impl_->dpy)) {
        Impl& x = *impl_;
        std::vector<std::pair<int, Window>> events;
        while (XPending(x.dpy)) {
            XEvent e;
            XNextEvent(x.dpy, &e);
            if (x.useClientList) {
                if (e.type != PropertyNotify || e.xproperty.atom != x.clientList) continue;
                const std::vector<Window> now = x.ClientList();
                const std::set<Window> current(now.begin(), now.end());
                for (Window w : now)
                    if (!x.known.contains(w)) events.emplace_back(1, w);
                for (Window w : x.known)
                    if (!current.contains(w)) events.emplace_back(2, w);
                x.known = current;
            } else if (e.type == MapNotify && e.xmap.event == x.root) {
                // Reported when first shown: by then the owner has named its process.
                if (x.known.insert(e.xmap.window).second) events.emplace_back(1, e.xmap.window);
            } else if (e.type == DestroyNotify && e.xdestroywindow.event == x.root) {
                if (x.known.erase(e.xdestroywindow.window) > 0)
                    events.emplace_back(2, e.xdestroywindow.window);
            }
        }
        for (const auto& [code, w] : events) {
            if (!impl_) return;  // the handler stopped the watching
            Report(code, w);
        }
    }
}

void X11WindowWatcher::Report(int code, unsigned long window) {
    if (!handler_) return;
    // A window that is gone has no process to ask about any more.
    const int pid = code == 1 ? impl_->PidOf(window) : 0;
    if (pid == static_cast<int>(::getpid())) return;  // our own windows
    handler_(code, pid, pid > 0 ? ProcessProgram(procRoot_, pid) : QString());
}

}  // namespace rv57
