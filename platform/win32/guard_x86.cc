// Guarded regions on 32-bit Windows.
//
// C++ exceptions (DWARF unwinding, which never touches the structured
// exception chain) are caught by an ordinary try block. Processor faults and
// every other structured exception are caught by a frame of our own on the
// thread's structured-exception chain, built by hand because g++ has no
// __try: the chain is a list of registration records, headed by the first
// word of the thread information block (fs:[0]), that the system's
// dispatcher walks from the newest record outwards, calling each record's
// handler until one takes the exception.
//
// Our handler takes every exception in the dispatcher's first pass. It first
// has the system unwind the records newer than ours (RtlUnwind), so that
// their termination handlers run (the C runtime's stream locks, say) and the
// chain ends at our record again; then it removes our record and jumps back
// into RunGuarded, which answers false. It never returns to the dispatcher.
#include <windows.h>

#include "platform/guard.h"
#include "platform/win32/catch_cpp_exceptions.h"

namespace platform {
namespace {

struct GuardFrame {
  // The registration record proper: these two words are what the dispatcher
  // reads, so they come first and in this order.
  GuardFrame* next;
  PEXCEPTION_ROUTINE handler;
  // Where RunGuarded resumes after a fault: __builtin_setjmp's five words.
  void* resume[5];
};

GuardFrame* ChainHead() {
  GuardFrame* head;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

void SetChainHead(GuardFrame* head) { asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }

// RtlUnwind returns through a register context it captured itself, and
// implementations differ in which of ebx, esi, edi and ebp that context keeps
// for the caller; so it is called from assembly that saves them itself.
// Target IP null: RtlUnwind returns here when done.
void UnwindFramesNewerThan(GuardFrame* frame, EXCEPTION_RECORD* record) {
  using Unwind = VOID(NTAPI*)(PVOID, PVOID, PEXCEPTION_RECORD, PVOID);
  Unwind unwind = &RtlUnwind;
  asm volatile(
      "pushl %%ebx\n\t"
      "pushl %%esi\n\t"
      "pushl %%edi\n\t"
      "pushl %%ebp\n\t"
      "pushl $0\n\t"  // ReturnValue
      "pushl %1\n\t"  // ExceptionRecord
      "pushl $0\n\t"  // TargetIp
      "pushl %0\n\t"  // TargetFrame
      "call *%2\n\t"
      "popl %%ebp\n\t"
      "popl %%edi\n\t"
      "popl %%esi\n\t"
      "popl %%ebx"
      :
      : "r"(frame), "r"(record), "r"(unwind)
      : "eax", "ecx", "edx", "memory", "cc");
}

EXCEPTION_DISPOSITION NTAPI OnStructuredException(EXCEPTION_RECORD* record, PVOID establisherFrame,
                                                  CONTEXT*, PVOID) {
  // Called again while somebody else unwinds through the region (a longjmp
  // across it): nothing of ours to undo.
  if ((record->ExceptionFlags & EXCEPTION_UNWIND) != 0) return ExceptionContinueSearch;
  GuardFrame* frame = static_cast<GuardFrame*>(establisherFrame);
  UnwindFramesNewerThan(frame, record);
  SetChainHead(frame->next);
  __builtin_longjmp(frame->resume, 1);
}

}  // namespace

bool RunGuarded(GuardedBody body, void* context) {
  GuardFrame frame;
  frame.handler = &OnStructuredException;
  if (__builtin_setjmp(frame.resume) != 0) return false;  // the handler has popped the frame
  frame.next = ChainHead();
  SetChainHead(&frame);
  const bool finished = RunCatchingCppExceptions(body, context);
  SetChainHead(frame.next);
  return finished;
}

}  // namespace platform
