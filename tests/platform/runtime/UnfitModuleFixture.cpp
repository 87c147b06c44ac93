// A module that calls a function no program defines, as a module built against another version of
// the program would: opening it must fail and name the function.

extern "C" void qx_function_no_program_defines();
extern "C" __attribute__((visibility("default"))) void qx_unfit_module_entry();

void qx_unfit_module_entry()
{
    qx_function_no_program_defines();
}
