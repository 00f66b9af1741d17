// The functions of the Python module, one for each entry point of the
// library it calls:
//
//   lqr    designRegulator (design/regulator.hpp)
//   dlqr   designDiscreteRegulator (design/discrete_regulator.hpp)
//   lqe    designEstimator (design/estimator.hpp)
//   dlqe   designDiscreteEstimator (design/estimator.hpp)
//   c2d    zeroOrderHold (matrix/discretisation.hpp)
//   margins  loopMargins of stateFeedbackLoop (analysis/margins.hpp, analysis/loop.hpp)
//   damp   modes (analysis/modes.hpp)
//   design designFileResult in JSON (app/pipeline/pipeline.hpp)
//
// Each reads its arguments with the GIL held (python/arrays.hpp), makes its
// one call with the GIL released, so that other threads of the caller run
// meanwhile, and builds its result with the GIL held again. The docstrings
// (python/design_docstrings.hpp, python/analysis_docstrings.hpp) say what
// each takes and returns.
#pragma once

#include <pybind11/pybind11.h>

#include <string>

namespace lqr::python {

namespace py = pybind11;

py::tuple lqr(py::handle A, py::handle B, py::handle Q, py::handle R, py::handle N,
              bool fullOutput);
py::tuple dlqr(py::handle A, py::handle B, py::handle Q, py::handle R, py::handle N,
               bool fullOutput);
py::tuple lqe(py::handle A, py::handle G, py::handle C, py::handle QN, py::handle RN, py::handle NN,
              bool fullOutput);
py::tuple dlqe(py::handle A, py::handle G, py::handle C, py::handle QN, py::handle RN,
               py::handle NN, bool fullOutput);
py::tuple c2d(py::handle A, py::handle B, double dt);
py::dict margins(py::handle A, py::handle B, py::handle K, double dt);
py::tuple damp(py::handle A, double dt);
py::object design(std::string const& text, std::string const& source);

}  // namespace lqr::python
