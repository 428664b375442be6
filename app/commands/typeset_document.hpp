#pragma once
// vmr_typeset_document: the whole document typeset into pages, answered as
// {"success":true,"pages":[...],"preflight":...}. The document is the
// request's, or the one the session typeset last with the request's change
// applied (typeset_change.hpp); an answer with a revision records which
// document the session then holds. The pages and the report
// are taken from the session under its lock and written as text after the
// lock is released, so the next request's layout does not wait for the
// writing of this one's answer.
#include <functional>

namespace vmr::app {

// Called on the task's thread after the session is released and before the
// answer is written; none in the program (tests hold an answer there).
void set_typeset_answer_hook(std::function<void()> hook);

}  // namespace vmr::app
