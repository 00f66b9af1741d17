// The module's exceptions and the translation of the library's errors into
// them, with the program's own messages:
//
//   lqr::DesignError, lqr::AnalysisError   aircraft_lqr.DesignError (a ValueError):
//                                          no verified answer, and why
//   lqr::app::PipelineFailure              DesignError (status 1: the design or the
//                                          run failed) or aircraft_lqr.DesignFileError
//                                          (a ValueError, status 2: the design file
//                                          breaks a rule), with the program's message
//   ArgumentError, std::invalid_argument   ValueError naming the argument
//   MatrixException                        MemoryError for "Lack of memory!!", else
//                                          DesignError: the computation failed
//
// Both exception classes carry `status`, the exit status the command line
// gives for the same failure.
#pragma once

#include <pybind11/pybind11.h>

namespace lqr::python {

namespace py = pybind11;

// Creates DesignError and DesignFileError in the module and registers the
// translation above.
void addExceptions(py::module_& module);

}  // namespace lqr::python
