#include "TokenSpace.h"

#include <map>
#include <mutex>

namespace token_space {

namespace {

struct HandlerRecord {
	BHandler* handler;
	int32 looperToken;
};

struct Tables {
	std::mutex lock;
	int32 nextToken = 1;
	std::map<int32, HandlerRecord> handlers;
	std::map<int32, std::shared_ptr<LooperPort>> ports;
};

// Never destroyed: loopers may still go while static objects are torn down.
Tables& Get()
{
	static Tables* tables = new Tables;
	return *tables;
}

}	// namespace

int32 AddHandler(BHandler* handler)
{
	Tables& tables = Get();
	std::lock_guard guard(tables.lock);
	int32 token = tables.nextToken++;
	tables.handlers[token] = HandlerRecord{handler, -1};
	return token;
}

void RemoveHandler(int32 token)
{
	Tables& tables = Get();
	std::lock_guard guard(tables.lock);
	tables.handlers.erase(token);
}

void SetHandlerLooper(int32 token, int32 looperToken)
{
	Tables& tables = Get();
	std::lock_guard guard(tables.lock);
	auto it = tables.handlers.find(token);
	if (it != tables.handlers.end())
		it->second.looperToken = looperToken;
}

BHandler* HandlerIn(int32 token, int32 looperToken)
{
	Tables& tables = Get();
	std::lock_guard guard(tables.lock);
	auto it = tables.handlers.find(token);
	if (it == tables.handlers.end() || it->second.looperToken != looperToken)
		return nullptr;
	return it->second.handler;
}

int32 AddPort(std::shared_ptr<LooperPort> port)
{
	Tables& tables = Get();
	std::lock_guard guard(tables.lock);
	int32 token = tables.nextToken++;
	tables.ports[token] = std::move(port);
	return token;
}

void RemovePort(int32 token)
{
	std::shared_ptr<LooperPort> port;
	Tables& tables = Get();
	std::lock_guard guard(tables.lock);
	auto it = tables.ports.find(token);
	if (it == tables.ports.end())
		return;
	port = std::move(it->second);
	tables.ports.erase(it);
}

std::shared_ptr<LooperPort> PortFor(int32 token)
{
	Tables& tables = Get();
	std::lock_guard guard(tables.lock);
	auto it = tables.ports.find(token);
	return it == tables.ports.end() ? nullptr : it->second;
}

}	// namespace token_space
