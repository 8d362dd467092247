/* Process start to a window with the given title mapped on the X server:
   starts each program in turn, pairs alternating in order, and prints both
   medians and their difference. Usage: startup_probe TITLE PAIRS PROG_A PROG_B */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static Atom netWmName, utf8String;

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static int HasTitle(Display *d, Window w, const char *title)
{
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = NULL;
    int found = 0;
    if (XGetWindowProperty(d, w, netWmName, 0, 1024, False, utf8String, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        found = strcmp((const char *)data, title) == 0;
        XFree(data);
    }
    return found;
}

/* The window or one of its descendants is mapped and carries the title. */
static int TitledAndViewable(Display *d, Window w, const char *title)
{
    XWindowAttributes attributes;
    if (HasTitle(d, w, title) && XGetWindowAttributes(d, w, &attributes) && attributes.map_state == IsViewable)
        return 1;
    Window root, parent, *children = NULL;
    unsigned int n = 0;
    int found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        for (unsigned int i = 0; i < n && !found; ++i)
            found = TitledAndViewable(d, children[i], title);
        if (children)
            XFree(children);
    }
    return found;
}

static int IgnoreErrors(Display *d, XErrorEvent *e)
{
    (void)d;
    (void)e;
    return 0; /* windows come and go while we look */
}

static double RunOnce(Display *d, const char *program, const char *title)
{
    XSync(d, True); /* drop stale events */
    const double start = Now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program, program, (char *)NULL);
        _exit(127);
    }
    const Window root = DefaultRootWindow(d);
    double mapped = -1;
    while (mapped < 0) {
        /* A program that never maps a window sends no event: wait in short steps. */
        if (!XPending(d)) {
            struct pollfd connection = {ConnectionNumber(d), POLLIN, 0};
            poll(&connection, 1, 100);
        } else {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && TitledAndViewable(d, root, title))
                mapped = Now();
        }
        if (mapped < 0 && Now() - start > 30) {
            fprintf(stderr, "%s: no window titled %s within 30 s\n", program, title);
            exit(2);
        }
    }
    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
    usleep(200000); /* let the server settle between runs */
    return mapped - start;
}

static int Compare(const void *a, const void *b)
{
    const double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

static double Median(double *v, int n)
{
    qsort(v, (size_t)n, sizeof *v, Compare);
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int main(int argc, char **argv)
{
    if (argc != 5) {
        fprintf(stderr, "usage: %s TITLE PAIRS PROG_A PROG_B\n", argv[0]);
        return 2;
    }
    const char *title = argv[1];
    const int pairs = atoi(argv[2]);
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "no X display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    netWmName = XInternAtom(d, "_NET_WM_NAME", False);
    utf8String = XInternAtom(d, "UTF8_STRING", False);
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    double *a = calloc((size_t)pairs, sizeof *a), *b = calloc((size_t)pairs, sizeof *b);
    RunOnce(d, argv[3], title); /* warm the caches for both */
    RunOnce(d, argv[4], title);
    for (int i = 0; i < pairs; ++i) {
        if (i % 2 == 0) {
            a[i] = RunOnce(d, argv[3], title);
            b[i] = RunOnce(d, argv[4], title);
        } else {
            b[i] = RunOnce(d, argv[4], title);
            a[i] = RunOnce(d, argv[3], title);
        }
    }
    /* Each pair's own difference: its spread shows how far one run can be trusted. */
    double *diff = calloc((size_t)pairs, sizeof *diff);
    for (int i = 0; i < pairs; ++i)
        diff[i] = (a[i] - b[i]) * 1000;
    const double md = Median(diff, pairs); /* sorts diff */
    const double ma = Median(a, pairs) * 1000, mb = Median(b, pairs) * 1000;
    printf("process start to the login dialog mapped (Xvfb, window manager), %d pairs\n"
           "  kandrell:   median %6.1f ms (quartiles %.1f to %.1f)\n"
           "  reference:  median %6.1f ms (quartiles %.1f to %.1f)\n"
           "  difference of the medians %.1f ms (target at most 20 ms): %s\n"
           "  paired differences: median %.1f ms, quartiles %.1f to %.1f, least %.1f, most %.1f\n",
           pairs, ma, a[pairs / 4] * 1000, a[(3 * pairs) / 4] * 1000, mb, b[pairs / 4] * 1000,
           b[(3 * pairs) / 4] * 1000, ma - mb, ma - mb <= 20 ? "met" : "NOT met", md, diff[pairs / 4],
           diff[(3 * pairs) / 4], diff[0], diff[pairs - 1]);
    free(diff);
    XCloseDisplay(d);
    return 0;
}
