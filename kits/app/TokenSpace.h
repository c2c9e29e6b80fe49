// Tokens name handlers and loopers across threads, so that nothing but the
// owner ever holds a pointer to them. A token is handed out once and never
// reused. Safe from any thread.
#pragma once

#include <memory>

#include "SupportDefs.h"

class BHandler;
class LooperPort;

namespace token_space {

int32 AddHandler(BHandler* handler);
void RemoveHandler(int32 token);
// Records which looper (by its token, -1 for none) the handler is in.
void SetHandlerLooper(int32 token, int32 looperToken);
// The handler if it still exists and is in that looper, else null.
BHandler* HandlerIn(int32 token, int32 looperToken);

int32 AddPort(std::shared_ptr<LooperPort> port);
void RemovePort(int32 token);
// Null once the looper has gone.
std::shared_ptr<LooperPort> PortFor(int32 token);

}	// namespace token_space
