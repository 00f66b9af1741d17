// The Python module aircraft_lqr: the functions of python/calls.hpp under
// python-control's names and arguments, with their docstrings.
#include <pybind11/pybind11.h>

#include <string>

#include "analysis_docstrings.hpp"
#include "calls.hpp"
#include "design_docstrings.hpp"
#include "errors.hpp"

namespace py = pybind11;
using namespace pybind11::literals;

namespace {

// A docstring of its head, the part it shares with another, and its tail
// (pybind11 keeps a copy).
std::string joined(char const* head, char const* shared, char const* tail)
{
    return std::string(head) + shared + tail;
}

}  // namespace

PYBIND11_MODULE(aircraft_lqr, m)
{
    namespace docs = lqr::python::docstrings;
    // Each docstring opens with its own signature line, which Python reads
    // as the function's signature; pybind11's would be a second one.
    py::options options;
    options.disable_function_signatures();

    m.doc() = docs::module;
    m.attr("__version__") = AIRCRAFT_LQR_VERSION;
    lqr::python::addExceptions(m);

    m.def("lqr", &lqr::python::lqr,
          joined(docs::lqrHead, docs::regulatorArguments, docs::lqrTail).c_str(), "A"_a, "B"_a,
          "Q"_a, "R"_a, "N"_a = py::none(), py::kw_only(), "full_output"_a = false);
    m.def("dlqr", &lqr::python::dlqr,
          joined(docs::dlqrHead, docs::regulatorArguments, docs::dlqrTail).c_str(), "A"_a, "B"_a,
          "Q"_a, "R"_a, "N"_a = py::none(), py::kw_only(), "full_output"_a = false);
    m.def("lqe", &lqr::python::lqe,
          joined(docs::lqeHead, docs::estimatorArguments, docs::lqeTail).c_str(), "A"_a, "G"_a,
          "C"_a, "QN"_a, "RN"_a, "NN"_a = py::none(), py::kw_only(), "full_output"_a = false);
    m.def("dlqe", &lqr::python::dlqe,
          joined(docs::dlqeHead, docs::estimatorArguments, docs::dlqeTail).c_str(), "A"_a, "G"_a,
          "C"_a, "QN"_a, "RN"_a, "NN"_a = py::none(), py::kw_only(), "full_output"_a = false);
    m.def("c2d", &lqr::python::c2d, docs::c2d, "A"_a, "B"_a, "dt"_a);
    m.def("margins", &lqr::python::margins, docs::margins, "A"_a, "B"_a, "K"_a, "dt"_a = 0.0);
    m.def("damp", &lqr::python::damp, docs::damp, "A"_a, "dt"_a = 0.0);
    m.def("design", &lqr::python::design, docs::design, "text"_a, "source"_a = "<string>");
}
