#include "Node.h"

#include <unistd.h>

BNode::BNode() : fFd(-1), fStatus(B_NO_INIT) {}

BNode::~BNode() { Unset(); }

status_t BNode::InitCheck() const { return fStatus; }

void BNode::Unset()
{
	if (fFd >= 0)
		close(fFd);
	fFd = -1;
	fStatus = B_NO_INIT;
}

void BNode::SetDescriptor(int fd, status_t status)
{
	Unset();
	fFd = fd;
	fStatus = fd >= 0 ? B_OK : status;
}

int BNode::Descriptor() const { return fFd; }
