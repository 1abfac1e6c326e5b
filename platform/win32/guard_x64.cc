// Guarded regions on 64-bit Windows.
//
// x64 structured exception handling is table-based: there is no chain of
// registration records on the stack. The dispatcher finds each frame's
// handler in the image's unwind tables, by the frame's instruction pointer.
// So the region is a tiny assembly function, GuardedCall, whose unwind entry
// names OnGuardedFault as its exception handler (.seh_handler). It calls the
// C++ part of the region, which catches thrown C++ exceptions with an
// ordinary try block (innermost, so that they are released as C++ expects);
// everything else the dispatcher offers to GuardedCall's frame.
//
// Why this rather than a vectored handler: the handler belongs to the region's
// frame alone, so it is consulted only for exceptions raised inside a region,
// in the order of the thread's frames (the innermost region first, a host's
// own frames outside the region after it, a host's vectored handlers before
// it, as for any frame handler), and nothing is installed process-wide. It
// unwinds the frames between the fault and the region through the system's
// unwinder (RtlUnwindEx), so their termination and cleanup handlers run, as
// the 32-bit region's RtlUnwind does. Entering a region costs a call and a
// stack adjustment: no thread-local store, no saved register context.
//
// OnGuardedFault takes every exception in the dispatcher's first pass and has
// the system unwind to GuardedCallResume, just after the call, with a zero
// result in rax: GuardedCall then returns false as if the C++ part had.
#include <windows.h>

#include "platform/guard.h"
#include "platform/win32/catch_cpp_exceptions.h"

extern "C" {

bool GuardedCall(platform::GuardedBody body, void* context,
                 bool (*runner)(platform::GuardedBody, void*));
void GuardedCallResume();
EXCEPTION_DISPOSITION OnGuardedFault(EXCEPTION_RECORD* record, void* establisherFrame,
                                     CONTEXT* context, DISPATCHER_CONTEXT* dispatch);

}  // extern "C"

// The frame: 32 bytes of home space for the callee and 8 to keep the stack
// aligned to 16 at the call. The nop keeps the return address off the
// epilogue, which the unwinder recognises by its instructions and would
// otherwise take for a frame already being left.
asm(R"(
    .text
    .p2align 4
    .globl GuardedCall
    .def GuardedCall; .scl 2; .type 32; .endef
    .seh_proc GuardedCall
GuardedCall:
    subq $40, %rsp
    .seh_stackalloc 40
    .seh_handler OnGuardedFault, @except
    .seh_endprologue
    callq *%r8
    .globl GuardedCallResume
GuardedCallResume:
    nop
    addq $40, %rsp
    ret
    .seh_endproc
)");

extern "C" EXCEPTION_DISPOSITION OnGuardedFault(EXCEPTION_RECORD* record, void* establisherFrame,
                                                CONTEXT*, DISPATCHER_CONTEXT* dispatch) {
  // The unwind entry asks for first-pass calls alone (@except), so an unwind
  // through the region (a longjmp across it) passes without calling here;
  // should one call all the same, the region has nothing to undo.
  if ((record->ExceptionFlags & EXCEPTION_UNWIND) != 0) return ExceptionContinueSearch;
  RtlUnwindEx(establisherFrame, reinterpret_cast<void*>(&GuardedCallResume), record,
              /*ReturnValue=*/nullptr, dispatch->ContextRecord, dispatch->HistoryTable);
  return ExceptionContinueSearch;  // not reached: RtlUnwindEx resumes at the target
}

namespace platform {

bool RunGuarded(GuardedBody body, void* context) {
  return GuardedCall(body, context, &RunCatchingCppExceptions);
}

}  // namespace platform
