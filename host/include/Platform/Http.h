// The operating system's services the framework uses for the web: an HTTP GET
// read stream and one-shot timers, both delivered by the host's run loop on the
// user-interface thread, and opening a URL in the browser.
#pragma once
#include "GS/GSTypes.h"

namespace Platform {

struct HttpStream;
struct Timer;

enum HttpStreamEvent : Int32 {
    kHttpOpenCompleted = 1,   // the connection is open and the server answered
    kHttpBytesAvailable = 2,  // body bytes can be read
    kHttpErrorOccurred = 8,   // the transfer failed; no further events
    kHttpEndEncountered = 16, // the body has ended; no further events
};

using HttpStreamClient = void (*)(HttpStream* stream, HttpStreamEvent event, void* context);
using TimerProc = void (*)(Timer* timer, void* context);

// A GET request (HTTP/1.1) for an absolute, already escaped http or https URL;
// no other scheme is accepted. Null when the stream cannot be made.
// Service names for fault injection: "HttpStream_CreateGet", "HttpStream_Open".
HttpStream* HttpStream_CreateGet(const char* url, bool followRedirects);
void HttpStream_SetClient(HttpStream* stream, HttpStreamClient client, void* context);
// Starts the transfer on the run loop; false when it cannot start.
bool HttpStream_Open(HttpStream* stream);
// Reads what has arrived: the byte count (at most `size`), 0 at the end of the
// body, a negative value after an error. Never waits.
Int64 HttpStream_Read(HttpStream* stream, void* buffer, Int64 size);
// Detaches the client, stops the transfer and releases the stream. Safe inside
// the stream's own client callback.
void HttpStream_Close(HttpStream* stream);

// A one-shot timer firing once the host clock reaches `fireTime` (seconds).
Timer* Timer_Create(double fireTime, TimerProc proc, void* context);
// Stops and releases a timer; safe inside its own callback.
void Timer_Release(Timer* timer);
// The host clock in seconds (the session clock).
double CurrentTime();

// Hands a URL to the system browser. The host records the request and opens
// nothing. Service name for fault injection: "LaunchURL".
bool LaunchURL(const char* url);

}  // namespace Platform
