// User tasks: the task name asked for (kept between calls, "?" lists the tasks),
// then the task run as a child program on the four shared data blocks.
#include <cerrno>
#include <cfenv>
#include <cstring>
#include <string>

#include "app/options.h"
#include "app/user_task_blocks.h"
#include "automation/error_box.h"
#include "core/session.h"
#include "core/system_parameters.h"
#include "files/directory.h"
#include "pc/pc.h"
#include "ui/form.h"
#include "ui/keyboard.h"
#include "ui/window.h"

namespace {

void report_start_failure(int error) {
  report_error(8, "System error as occured.", std::strerror(error));
}

void list_user_tasks() {
  WindowHandle w = w_open(1, 1, 78, 23);
  if (w == kNoWindow) return;
  w_umessage(w, " Available user tasks ");
  list_files(w, std::string(params.user_task_path) + "cx*.exe");
  w_lmessage(w, " Strike any key to continue .... ");
  k_getkey();
  w_close(w);
}

void run_task(const std::string& program) {
  // While the shared objects exist, a SIGTERM or SIGHUP ends the task, then the
  // objects are removed, then the workbench ends by the signal.
  pc::hold_termination();
  TaskBlocks blocks;
  if (!share_task_blocks(blocks)) {
    const int error = errno;
    pc::release_termination();
    report_start_failure(error);
    return;
  }
  const char* argv[] = {program.c_str(), blocks.names[0], blocks.names[1], blocks.names[2],
                        blocks.names[3], nullptr};
  const int status = pc::run_program(program.c_str(), argv);
  const int error = errno;
  const bool ending = pc::termination_pending();
  if (status >= 0 && !ending) take_back_task_blocks(blocks);
  release_task_blocks(blocks);
  pc::release_termination();
  if (status < 0) report_start_failure(error);
}

}  // namespace

void user_task() {
  WindowHandle w = w_open(10, 7, 60, 3);
  if (w == kNoWindow) return;
  w_umessage(w, " Execute user task ");
  FieldHandle f = create_field("User task filename [ ? for a list ]  ", "________");
  if (f != kNoField) {
    f_range(f, kClassPrintable);
    f_setbuffer(f, session.user_task_name);
    f_process(w, 1, 1, f);
    char name[16] = "";
    f_getstring(f, name, sizeof name);
    std::strncpy(session.user_task_name, name, sizeof session.user_task_name - 1);
    session.user_task_name[sizeof session.user_task_name - 1] = '\0';
    f_free(f);
  }
  w_close(w);

  if (session.user_task_name[0] == '?') {
    list_user_tasks();
    return;
  }
  run_task(std::string(params.user_task_path) + session.user_task_name + ".exe");
  // The floating-point state starts clean after the task, whatever it left.
  std::feclearexcept(FE_ALL_EXCEPT);
}
