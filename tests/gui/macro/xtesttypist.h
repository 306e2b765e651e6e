#pragma once
// Another program on the test's X display that types through XTest on a connection of its own.
// Xlib stays out of this header: its macros clash with Qt's and the tests' names.

namespace rv57::test {

class XTestTypist {
public:
    XTestTypist();
    ~XTestTypist();
    XTestTypist(const XTestTypist&) = delete;
    XTestTypist& operator=(const XTestTypist&) = delete;

    bool Ready() const { return dpy_ != nullptr; }
    // The key code of keysym `sym` in the server's keyboard map, 0 when it has none.
    unsigned Code(unsigned long sym);
    // Presses or releases the key; with `delayMs` the server makes the event that long after
    // the one before (it holds back this connection's requests meanwhile), so that the events'
    // times are at least that far apart whatever the load.
    void Key(unsigned code, bool down, unsigned long delayMs = 0);

private:
    void* dpy_;
};

}  // namespace rv57::test
