/*
 * Turns C++ exceptions that leave a bound function into Python exceptions with a message and, for
 * the module's own two classes, a status. addExceptions creates the classes at import, keeps them
 * in the two pointers below and registers translate, which rethrows the exception and lets the
 * first matching catch choose the Python class. An exception that no clause catches leaves
 * translate again, and pybind11 offers it to the translators registered before.
 */
#include "errors.hpp"

#include <exception>
#include <stdexcept>
#include <string>

#include "analysis/analysis_error.hpp"
#include "app/command_line/exit_status.hpp"
#include "app/pipeline/pipeline.hpp"
#include "app/text/value_text.hpp"
#include "arrays.hpp"
#include "design/design_error.hpp"
#include "matrix/matrix_exception.hpp"

namespace lqr::python {

namespace {

// The classes, created once at import and kept for the life of the
// process (they are reached only with the GIL held).
PyObject* designErrorType = nullptr;
PyObject* designFileErrorType = nullptr;

char const* const designErrorDoc =
    "A problem without a verified answer.\n"
    "\n"
    "Raised when no design passes its verification, or when none can exist:\n"
    "(A, B) not stabilisable, (A, C) not detectable, an eigenvalue of the\n"
    "Hamiltonian on the imaginary axis (of the symplectic pencil on the unit\n"
    "circle), a loop whose margins are not defined because it is not stable.\n"
    "The message is the program's reason, with its figure where there is one.\n"
    "\n"
    "Attributes\n"
    "----------\n"
    "status : int\n"
    "    1, the exit status of the command line for a design that failed.\n";

char const* const designFileErrorDoc =
    "A design file that breaks a rule of the format (aircraft_lqr.design).\n"
    "\n"
    "The message is the program's: where in the file, what is wrong and what\n"
    "was expected.\n"
    "\n"
    "Attributes\n"
    "----------\n"
    "status : int\n"
    "    2, the exit status of the command line for a file it refuses.\n";

// The status is set on the instance, not on the class, so the object has to be built before the
// error is raised. reinterpret_borrow takes a reference of its own, which leaves the one held by
// the global pointer untouched.
void raise(PyObject* type, char const* message, int const status)
{
    py::object const instance = py::reinterpret_borrow<py::object>(type)(message);
    instance.attr("status") = status;
    PyErr_SetObject(type, instance.ptr());
}

void translate(std::exception_ptr thrown)
{
    try {
        std::rethrow_exception(thrown);
    } catch (app::PipelineFailure const& e) {
        // The command line's message, one line as it writes it.
        bool const file = e.status() == app::exitUsage;
        raise(file ? designFileErrorType : designErrorType, app::oneLine(e.what()).c_str(),
              e.status());
    } catch (DesignError const& e) {
        raise(designErrorType, e.what(), app::exitDesignFailed);
    } catch (AnalysisError const& e) {
        raise(designErrorType, e.what(), app::exitDesignFailed);
    } catch (MatrixException const& e) {
        // The std::string on the left makes this a comparison of the text, not of two pointers.
        if (std::string(e.what()) == message::lackOfMemory) {
            PyErr_SetString(PyExc_MemoryError, e.what());
            return;
        }
        std::string const why = std::string("the design failed: ") + e.what();
        raise(designErrorType, why.c_str(), app::exitDesignFailed);
    } catch (std::invalid_argument const& e) {
        PyErr_SetString(PyExc_ValueError, e.what());
    }
}

PyObject* newClass(char const* name, char const* doc)
{
    // With ValueError as the base, "except ValueError" catches both classes. The name must have
    // the form module.class. On failure Python's error is already set, and error_already_set
    // carries it out of the import.
    PyObject* type = PyErr_NewExceptionWithDoc(name, doc, PyExc_ValueError, nullptr);
    if (type == nullptr) {
        throw py::error_already_set();
    }
    return type;
}

}  // namespace

// The classes come before the translator, which uses their pointers. add_object takes a further
// reference, so the pointers stay valid even if a script deletes the module's attribute.
void addExceptions(py::module_& module)
{
    designErrorType = newClass("aircraft_lqr.DesignError", designErrorDoc);
    designFileErrorType = newClass("aircraft_lqr.DesignFileError", designFileErrorDoc);
    module.add_object("DesignError", py::handle(designErrorType));
    module.add_object("DesignFileError", py::handle(designFileErrorType));
    py::register_exception_translator(translate);
}

}  // namespace lqr::python
