#pragma once

/** Makes sure that window-system events already read from the server are handled soon.

    The framework handles the X server's events when its connection becomes readable. A round trip
    to the server made anywhere else (a pointer or focus query of a frame, a buffer swap) reads
    the events that have arrived meanwhile into the client library's queue, where they wait until
    the next event makes the connection readable again: a key press, a click or another
    program's clipboard request then stays unanswered for as long as nothing else happens. When
    the queue holds events, this sends the framework's own hidden window an event that it
    ignores, which makes the connection readable, and the event loop (the host's, for a plug-in)
    handles everything queued. Does nothing when the queue is empty or there is no display.
    Message thread only. */
void wakeForQueuedWindowEvents();
