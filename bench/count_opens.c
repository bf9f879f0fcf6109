/* Counts, for SECONDS, the opens of each file in FOLDER whose name begins
   with PREFIX, as inotify reports them: under Wine every open of a file by
   a Windows program, remover.exe's attempts included, is an open of the
   Linux file. Prints one count per line, by file name.
     count_opens FOLDER PREFIX SECONDS */
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <time.h>
#include <unistd.h>

#define MAX_FILES 16

int main(int argc, char** argv)
{
    char names[MAX_FILES][256];
    long counts[MAX_FILES] = {0};
    int files = 0;
    if (argc != 4) {
        fprintf(stderr, "usage: count_opens FOLDER PREFIX SECONDS\n");
        return 2;
    }
    int watcher = inotify_init1(IN_NONBLOCK);
    if (watcher < 0 || inotify_add_watch(watcher, argv[1], IN_OPEN) < 0) {
        perror("count_opens");
        return 1;
    }
    size_t prefix = strlen(argv[2]);
    // To the millisecond: a count over a window a second short would read low.
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double end = now.tv_sec + now.tv_nsec / 1e9 + atof(argv[3]);
    char buffer[4096] __attribute__((aligned(__alignof__(struct inotify_event))));
    for (;;) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double left = end - (now.tv_sec + now.tv_nsec / 1e9);
        if (left <= 0)
            break;
        struct pollfd ready = {watcher, POLLIN, 0};
        if (poll(&ready, 1, left < 0.1 ? (int)(left * 1000) + 1 : 100) <= 0)
            continue;
        ssize_t length = read(watcher, buffer, sizeof buffer);
        for (char* at = buffer; length > 0 && at < buffer + length;) {
            const struct inotify_event* event = (const struct inotify_event*)at;
            at += sizeof *event + event->len;
            if (event->len == 0 || strncmp(event->name, argv[2], prefix) != 0)
                continue;
            int i = 0;
            while (i < files && strcmp(names[i], event->name) != 0)
                ++i;
            if (i == files && files < MAX_FILES)
                snprintf(names[files++], sizeof names[0], "%s", event->name);
            if (i < files)
                ++counts[i];
        }
    }
    for (int i = 0; i < files; ++i)
        printf("%s %ld\n", names[i], counts[i]);
    return 0;
}
