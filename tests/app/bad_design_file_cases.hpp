// Design files with one fault each and the exact message the reader gives for
// it, shared by the reader's test (as a library) and the program's test (as a
// subprocess, where the message follows "aircraft_lqr: " on standard error).
//
// Most cases are one edit of a small valid file, the DC motor of
// examples/dc_motor_speed.toml, so that each shows its fault alone; the file
// is named bad.toml in the messages.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lqr::test {

// Lines 1 to 13; the positions in the messages below count from here.
inline std::string const validPlant =
    "[plant]\n"
    "A = [[-10.0, 1.0], [-0.02, -2.0]]\n"
    "B = [[0.0], [2.0]]\n"
    "C = [[1.0, 0.0]]\n"
    "\n"
    "[weights]\n"
    "Qy = [[100.0]]\n"
    "R = [[1.0]]\n"
    "\n"
    "[simulation]\n"
    "x0 = [1.0, 0.0]\n"
    "step = 0.01\n"
    "duration = 1.0\n";

// Holds one faulty design file: the program's test writes text to bad.toml, runs the program on it
// and has what came back checked by isMessageOf. The rows of badPlants() fill the fields by
// position, so the order here is part of the table: a field put between two others would shift the
// values in the rows, while one added at the end with a default leaves them valid. Rows that give
// three values leave libraryWording at false and so ask for an exact match.
struct BadPlant {
    // Labels the case in the failure output: the program's test hands it to SCOPED_TRACE and
    // compares it with nothing. The cases run in one loop of one test, so a distinct name is what
    // tells the reader of a log which row failed.
    std::string name;
    // The whole file, byte for byte, since some cases depend on bytes that are not valid UTF-8 or
    // on escapes that TOML itself decodes. An empty text does not stand for an empty design file:
    // it means that edited() did not find its anchor, and the program's test then reports a broken
    // fixture and skips the runs. A case for an empty file would first need another sign for a
    // lost anchor.
    std::string text;
    // What the reader says, without the "aircraft_lqr: " prefix and the final newline, which
    // failsWith in the program's test strips. A position is line:column, both counted from 1.
    // Columns count characters and not bytes: in states = ["ω", "ω"] the second string is expected
    // at column 16, although ω takes two bytes in UTF-8. A missing key is placed at the header of
    // its table, as 6:1 for R, and a missing table has no position.
    std::string message;
    // The message ends with the TOML library's description of a syntax
    // error, whose wording is the library's: only the message's start, ours
    // up to "TOML syntax error: ", is pinned, and that something follows.
    bool libraryWording = false;
};

// Success when got is the case's message (see libraryWording).
inline testing::AssertionResult isMessageOf(BadPlant const& c, std::string const& got)
{
    // Library wording needs three things at once: more text than the pinned start, that start at
    // position 0, and no newline, so that the description stays on one line. A got equal to
    // "bad.toml:12:13: TOML syntax error: " fails, because its size is not greater and the
    // library's part is absent; compare alone would accept it. The other cases compare the whole
    // string, so even an added space or full stop is a failure.
    bool const fits = c.libraryWording ? got.size() > c.message.size() &&
                                             got.compare(0, c.message.size(), c.message) == 0 &&
                                             got.find('\n') == std::string::npos
                                       : got == c.message;
    if (fits) {
        return testing::AssertionSuccess();
    }
    // The dots after the expected text mark a message of which only the start is pinned, so that
    // the log does not suggest that got should have ended there. Both strings are quoted, which
    // makes leading and trailing spaces visible.
    return testing::AssertionFailure() << "the message \"" << got << "\", expected \"" << c.message
                                       << (c.libraryWording ? "...\"" : "\"");
}

// text with the first occurrence of from replaced by to; from must be there
// (an empty text tells a fixture that lost its anchor).
inline std::string edited(std::string const& text, std::string const& from, std::string const& to)
{
    // The search is literal and takes the first match, so an anchor must be long enough to meet
    // the intended place first. In validPlant "[[1.0]]" finds R, because C begins with "[[1.0, ",
    // whereas "1.0" alone would already match in A.
    std::size_t const at = text.find(from);
    if (at == std::string::npos) {
        // An empty result survives further edits: the search for a non-empty anchor in an empty
        // text fails again, so in edited(edited(...)) a lost inner anchor still ends as an empty
        // text, and checking the final text is enough. An empty from is different: find gives 0
        // for it, and to would be put in front of the text.
        return std::string();
    }
    std::string result = text;
    result.replace(at, from.size(), to);
    // The result can be edited again, for a fault that needs more than one change to stand alone.
    // R = [[1.0, 1.0], [1.0, 1.0]] has the eigenvalues 0 and 2 and is to fail for the 0, but a 2 x
    // 2 R does not fit the one input of validPlant; so that case first widens B to two columns and
    // only then replaces R.
    return result;
}

// validPlant so edited.
inline std::string edited(std::string const& from, std::string const& to)
{
    // Three arguments choose the overload above, so this is no recursion. Here the first argument
    // is the text to look for, whereas with three arguments it is the text to edit; as all of them
    // are strings, the compiler does not notice when the two are confused.
    return edited(validPlant, from, to);
}

// A design file of n states: A and Q all zeros, one input with B all ones,
// R = 1, no outputs and x0 all zeros; step is line 9.
inline std::string plantOfOrder(std::size_t const n, char const* step = "0.5",
                                char const* duration = "1")
{
    // Builds one row of n zeros, which serves three times: as each row of A, as each row of Q, and
    // as x0. For n = 2 it is "[0, 0]". With n = 0 the loops do not run and the lists come out as
    // "[]", so n needs to be at least 1 for a file that describes a plant.
    std::string zeros = "[";
    for (std::size_t j = 0; j < n; ++j) {
        zeros += j == 0 ? "0" : ", 0";
    }
    zeros += "]";
    // One text does for both A and Q, as both are n x n and zero. A zero Q is still positive
    // semi-definite, so the weights add no fault that could hide the one under test.
    std::string matrix = "[";
    std::string column = "[";
    for (std::size_t i = 0; i < n; ++i) {
        // The parentheses are needed: without them + would join ", " and zeros before the choice
        // is made, and the first row would be lost. For n = 2 the loop yields "[[0, 0], [0, 0]",
        // and the bracket that closes the matrix comes after the loop.
        matrix += (i == 0 ? "" : ", ") + zeros;
        // B is a column, so each row is an array of one number: "[[1], [1]]" for n = 2. B = [1, 1]
        // would be a flat list, which the reader is expected to reject because B[0] is not a row.
        column += i == 0 ? "[1]" : ", [1]";
    }
    matrix += "]";
    column += "]";
    return "[plant]\nA = " + matrix + "\nB = " + column + "\n[weights]\nQ = " + matrix +
           "\nR = [[1]]\n[simulation]\nx0 = " + zeros + "\nstep = " + step +
           "\nduration = " + duration + "\n";
}

// Builds the table anew on each call and returns it by value, so a caller may loop over the call
// directly. Some files break two rules, and then the expected message fixes which check comes
// first. With stepp for step the file has an unknown key and lacks a required one, and the unknown
// key is reported; the same holds for Qyy, which leaves neither Q nor Qy. A step of 1e-7 exceeds
// both the limit on steps and the one on numbers, and the step count is named.
inline std::vector<BadPlant> badPlants()
{
    std::string const names = validPlant + "\n[names]\n";        // [names] is line 15
    std::string const tracking = validPlant + "\n[tracking]\n";  // [tracking] is line 15
    std::string const reference = tracking + "reference = [0.2]\n";
    // [estimator] is line 15, Qn line 16, Rn line 17, measured line 18 and
    // the key under test line 19.
    std::string const estimator =
        validPlant + "\n[estimator]\nQn = [[1.0, 0.0], [0.0, 1.0]]\n" + "Rn = [[0.5]]\n";
    std::string const measured = estimator + "measured = ";
    // [names] after the estimator: the names of the measurements are line 21.
    std::string const twoMeasured =
        edited(measured + "[\"x1\", \"x2\"]\n", "Rn = [[0.5]]", "Rn = [[0.5, 0.0], [0.0, 0.5]]") +
        "\n[names]\nmeasurements = ";
    // An estimator of the state b, to follow a [names] table.
    std::string const estimatorOfB =
        "\n[estimator]\nmeasured = [\"b\"]\nQn = [[1.0, 0.0], [0.0, 1.0]]\nRn = [[1.0]]\n";
    // Three of the size cases cross one limit alone. 899999 steps of 14 numbers (1 time, 2 states,
    // 1 input, 10 outputs) make 12599986, above 10000000, with the steps still below 1000000; Q
    // replaces Qy there, which would have to be 10 x 10. Order 128 gives 128 x 129 = 16512
    // products a step, so 13000 steps make 214656000, above 200000000. The LQG run has 1 time, 6
    // states, 4 inputs and 1 output, 12 numbers a step, where the plant's own run has 5 and would
    // pass.
    return {
        // The file as TOML.
        {"TOML syntax error", edited("step = 0.01", "step = 0.01 0.02"),
         "bad.toml:12:13: TOML syntax error: ", true},
        {"key defined twice", edited("step = 0.01", "step = 0.01\nstep = 0.02"),
         "bad.toml:13:8: TOML syntax error: ", true},
        {"not UTF-8", edited("step = 0.01", "step = 0.01 # \xff"),
         "bad.toml:12:15: TOML syntax error: ", true},
        // toml++ 3.3.0 reached undefined behaviour here (app/design_file/toml.hpp).
        {"letter outside a string", edited("step = 0.01", "step = 0.01 θ"),
         "bad.toml:12:13: TOML syntax error: ", true},
        {"number too large for a double", edited("step = 0.01", "step = 1e400"),
         "bad.toml:12:13: TOML syntax error: ", true},

        // Tables and keys.
        {"missing table",
         edited("[simulation]\nx0 = [1.0, 0.0]\nstep = 0.01\nduration = 1.0\n", ""),
         "bad.toml: the table [simulation] is missing"},
        {"table that is a value", "plant = 3\n" + validPlant.substr(validPlant.find("[weights]")),
         "bad.toml:1:9: plant must be a table, not an integer"},
        {"missing key", edited("B = [[0.0], [2.0]]\n", ""),
         "bad.toml:1:1: missing key B in [plant]: the n x m input matrix"},
        {"missing R", edited("R = [[1.0]]\n", ""),
         "bad.toml:6:1: missing key R in [weights]: the m x m input weight"},
        {"missing x0", edited("x0 = [1.0, 0.0]\n", ""),
         "bad.toml:10:1: missing key x0 in [simulation]: the initial state, n numbers"},
        {"unknown key (a typo)", edited("step = 0.01", "stepp = 0.01"),
         "bad.toml:12:1: unknown key \"stepp\" in [simulation]; expected x0, step or duration"},
        {"unknown key in [weights]", edited("Qy = ", "Qyy = "),
         "bad.toml:7:1: unknown key \"Qyy\" in [weights]; expected Q, Qy, R or N"},
        {"unknown table", validPlant + "[name]\nstates = [\"a\", \"b\"]\n",
         "bad.toml:14:2: unknown key \"name\" at the top level; expected plant, weights, design, "
         "tracking, simulation, names or estimator"},
        // [tracking].
        {"reference of the wrong length", tracking + "reference = [0.2, 0.1]\n",
         "bad.toml:16:13: reference has 2 numbers, but C is 1 x 2: reference needs 1, one per "
         "output"},
        {"tracking without a reference", tracking + "integral = false\n",
         "bad.toml:15:1: missing key reference in [tracking]: the outputs' targets, one number "
         "per output"},
        {"Qi without integral action", reference + "Qi = [[1.0]]\n",
         "bad.toml:17:6: Qi weights the integrators of integral action, but integral is not "
         "true: set integral = true, or remove Qi"},
        {"integral action without Qi", reference + "integral = true\n",
         "bad.toml:15:1: missing key Qi in [tracking]: the 1 x 1 weight of the integrators, "
         "required with integral = true"},
        {"Qi not positive semi-definite", reference + "integral = true\nQi = [[-1.0]]\n",
         "bad.toml:18:6: Qi is not positive semi-definite: its smallest eigenvalue is -1"},
        {"Qi of the wrong shape", reference + "integral = true\nQi = [[1.0, 0.0], [0.0, 1.0]]\n",
         "bad.toml:18:6: Qi is 2 x 2, but C is 1 x 2: Qi needs to be 1 x 1"},
        {"integral that is not a boolean", reference + "integral = 1\n",
         "bad.toml:17:12: integral must be true or false, not an integer"},
        {"settling threshold beyond 1", reference + "settling_threshold = 2\n",
         "bad.toml:17:22: settling_threshold must lie between 0 and 1 (a fraction of the step), "
         "not 2"},
        {"unknown key in [tracking]", tracking + "references = [0.2]\n",
         "bad.toml:16:1: unknown key \"references\" in [tracking]; expected reference, integral, "
         "Qi, settling_threshold or criteria"},
        {"unknown criterion", reference + "[tracking.criteria]\novershoot = 10\n",
         "bad.toml:18:1: unknown key \"overshoot\" in [tracking.criteria]; expected "
         "overshoot_percent, rise_time, settling_time or steady_state_error_percent"},
        {"rise time limit of zero", reference + "[tracking.criteria]\nrise_time = 0\n",
         "bad.toml:18:13: rise_time must be positive, not 0"},
        {"negative overshoot limit", reference + "[tracking.criteria]\novershoot_percent = -1\n",
         "bad.toml:18:21: overshoot_percent must be at least 0, not -1"},
        {"criteria that are not a table", reference + "criteria = 1\n",
         "bad.toml:17:12: criteria must be a table, not an integer"},
        {"tracking without outputs", plantOfOrder(2) + "[tracking]\nreference = [0.2]\n",
         "bad.toml:11:1: [tracking] makes the outputs follow a reference, but [plant] has no C: "
         "give C, the outputs to follow"},
        {"tracking that is not a table", "tracking = 1\n" + validPlant,
         "bad.toml:1:12: tracking must be a table, not an integer"},
        {"unknown key in [names]", names + "state = [\"a\", \"b\"]\n",
         "bad.toml:16:1: unknown key \"state\" in [names]; expected states, inputs, outputs or "
         "measurements"},

        // Values of the wrong type.
        {"matrix that is a string", edited("[[-10.0, 1.0], [-0.02, -2.0]]", "\"A\""),
         "bad.toml:2:5: A must be an array of rows, each an array of numbers, not a string"},
        {"matrix that is a flat list", edited("[[0.0], [2.0]]", "[0.0, 2.0]"),
         "bad.toml:3:6: B[0] must be a row, an array of numbers, not a floating-point number"},
        {"element that is a string", edited("-0.02", "\"-0.02\""),
         "bad.toml:2:21: A[1][0] must be a number, not a string"},
        {"element that is a boolean", edited("[[1.0]]", "[[true]]"),
         "bad.toml:8:7: R[0][0] must be a number, not a boolean"},
        {"step that is a string", edited("step = 0.01", "step = \"0.01\""),
         "bad.toml:12:8: step must be a number, not a string"},
        {"x0 that is a number", edited("x0 = [1.0, 0.0]", "x0 = 1.0"),
         "bad.toml:11:6: x0 must be an array of numbers, not a floating-point number"},
        {"x0 element that is an array", edited("x0 = [1.0, 0.0]", "x0 = [[1.0], [0.0]]"),
         "bad.toml:11:7: x0[0] must be a number, not an array"},

        // Rows and emptiness.
        {"ragged rows", edited("[-0.02, -2.0]", "[-0.02]"),
         "bad.toml:2:20: A[1] has 1 number, but A[0] has 2: every row needs as many"},
        {"empty matrix", edited("[[0.0], [2.0]]", "[]"),
         "bad.toml:3:5: B is empty: a matrix needs at least one row of at least one number"},
        {"empty row", edited("[[0.0], [2.0]]", "[[], []]"),
         "bad.toml:3:6: B[0] is empty: a row needs at least one number"},

        // Numbers that are not finite.
        {"NaN in a matrix", edited("-0.02", "nan"),
         "bad.toml:2:21: A[1][0] is nan: a number must be finite"},
        {"infinity in x0", edited("x0 = [1.0, 0.0]", "x0 = [1.0, -inf]"),
         "bad.toml:11:12: x0[1] is -inf: a number must be finite"},
        {"infinite duration", edited("duration = 1.0", "duration = inf"),
         "bad.toml:13:12: duration is inf: a number must be finite"},

        // Shapes that do not fit.
        {"A not square",
         edited("[[-10.0, 1.0], [-0.02, -2.0]]", "[[-10.0, 1.0, 0.0], [-0.02, -2.0, 0.0]]"),
         "bad.toml:2:5: A is 2 x 3: A must be square, n x n"},
        {"B with too many rows", edited("[[0.0], [2.0]]", "[[0.0], [2.0], [3.0]]"),
         "bad.toml:3:5: B is 3 x 1, but A is 2 x 2: B needs 2 rows"},
        {"C with too few columns", edited("C = [[1.0, 0.0]]", "C = [[1.0]]"),
         "bad.toml:4:5: C is 1 x 1, but A is 2 x 2: C needs 2 columns"},
        {"Q of the wrong order", edited("Qy = [[100.0]]", "Q = [[1.0]]"),
         "bad.toml:7:5: Q is 1 x 1, but A is 2 x 2: Q needs to be 2 x 2"},
        {"Qy of the wrong order", edited("Qy = [[100.0]]", "Qy = [[1.0, 0.0], [0.0, 1.0]]"),
         "bad.toml:7:6: Qy is 2 x 2, but C is 1 x 2: Qy needs to be 1 x 1"},
        {"R of the wrong order", edited("R = [[1.0]]", "R = [[1.0, 0.0], [0.0, 1.0]]"),
         "bad.toml:8:5: R is 2 x 2, but B is 2 x 1: R needs to be 1 x 1"},
        {"x0 too short", edited("x0 = [1.0, 0.0]", "x0 = [1.0]"),
         "bad.toml:11:6: x0 has 1 number, but A is 2 x 2: x0 needs 2"},

        // Q and Qy.
        {"both Q and Qy", edited("Qy = [[100.0]]", "Qy = [[100.0]]\nQ = [[1.0, 0.0], [0.0, 1.0]]"),
         "bad.toml:8:5: [weights] has both Q and Qy: give exactly one of them"},
        {"neither Q nor Qy", edited("Qy = [[100.0]]\n", ""),
         "bad.toml:6:1: [weights] has neither Q nor Qy: give exactly one of them, Q (n x n) to "
         "weight the states or Qy (p x p) to weight the outputs"},
        {"Qy without C", edited("C = [[1.0, 0.0]]\n", ""),
         "bad.toml:6:6: Qy weights the outputs, but [plant] has no C: give C, or weight the "
         "states with Q"},

        // The weights.
        {"R not symmetric",
         edited(edited("B = [[0.0], [2.0]]", "B = [[0.0, 1.0], [2.0, 0.0]]"), "R = [[1.0]]",
                "R = [[1.0, 0.1], [0.2, 1.0]]"),
         "bad.toml:8:5: R is not symmetric: R[0][1] = 0.1, but R[1][0] = 0.2, a difference of "
         "0.1 above the rounding tolerance 6.35839e-16"},
        {"R only semi-definite",
         edited(edited("B = [[0.0], [2.0]]", "B = [[0.0, 1.0], [2.0, 0.0]]"), "R = [[1.0]]",
                "R = [[1.0, 1.0], [1.0, 1.0]]"),
         "bad.toml:8:5: R is not positive definite: its smallest eigenvalue is 0"},
        {"R not positive definite", edited("R = [[1.0]]", "R = [[-1.0]]"),
         "bad.toml:8:5: R is not positive definite: its smallest eigenvalue is -1"},
        {"R zero", edited("R = [[1.0]]", "R = [[0]]"),
         "bad.toml:8:5: R is not positive definite: its smallest eigenvalue is 0"},
        {"Q not positive semi-definite", edited("Qy = [[100.0]]", "Q = [[1.0, 2.0], [2.0, 1.0]]"),
         "bad.toml:7:5: Q is not positive semi-definite: its smallest eigenvalue is -1"},
        {"Q not symmetric", edited("Qy = [[100.0]]", "Q = [[1.0, 0.5], [0.25, 1.0]]"),
         "bad.toml:7:5: Q is not symmetric: Q[0][1] = 0.5, but Q[1][0] = 0.25, a difference of "
         "0.25 above the rounding tolerance 6.75322e-16"},
        {"Qy not positive semi-definite", edited("Qy = [[100.0]]", "Qy = [[-100.0]]"),
         "bad.toml:7:6: Qy is not positive semi-definite: its smallest eigenvalue is -100"},

        // The run.
        {"zero step", edited("step = 0.01", "step = 0"),
         "bad.toml:12:8: step must be positive, not 0"},
        {"negative step", edited("step = 0.01", "step = -0.01"),
         "bad.toml:12:8: step must be positive, not -0.01"},
        {"zero duration", edited("duration = 1.0", "duration = 0.0"),
         "bad.toml:13:12: duration must be positive, not 0"},
        {"step not below the duration", edited("step = 0.01", "step = 2"),
         "bad.toml:12:8: step = 2 must be smaller than duration = 1"},
        {"more steps than the limit", edited("step = 0.01", "step = 1e-7"),
         "bad.toml:12:8: step = 1e-07 and duration = 1 make about 1e+07 steps, more than the "
         "limit of 1000000"},
        {"one step more than the limit",
         edited("step = 0.01\nduration = 1.0", "step = 1\nduration = 1000001.5"),
         "bad.toml:12:8: step = 1 and duration = 1000001.5 make about 1e+06 steps, more than the "
         "limit of 1000000"},
        {"more numbers than the limit",
         edited(edited(edited("C = [[1.0, 0.0]]",
                              "C = [[1, 0], [1, 0], [1, 0], [1, 0], [1, 0], [1, 0], [1, 0], "
                              "[1, 0], [1, 0], [1, 0]]"),
                       "Qy = [[100.0]]", "Q = [[1, 0], [0, 1]]"),
                "step = 0.01\nduration = 1.0", "step = 1e-6\nduration = 0.9"),
         "bad.toml:12:8: step = 1e-06 and duration = 0.9 make 899999 steps of 14 numbers (time, "
         "states, inputs, outputs): 12599986 numbers, more than the limit of 10000000"},

        // The size of the plant.
        {"more states than the limit", plantOfOrder(257),
         "bad.toml:2:5: A is 257 x 257: more than the limit of 256 states"},
        {"more products than the limit", plantOfOrder(128, "0.001", "13"),
         "bad.toml:9:8: step = 0.001 and duration = 13 make 13000 steps, but a plant of 128 "
         "states, 1 input and 0 outputs may run 12112 steps at most (n (n + m + p) = 16512 "
         "products a step, at most 200000000)"},

        // The names.
        {"too few state names", names + "states = [\"ω\"]\n",
         "bad.toml:16:10: states has 1 name, but A is 2 x 2: it needs 2"},
        {"too many input names", names + "inputs = [\"V\", \"W\"]\n",
         "bad.toml:16:10: inputs has 2 names, but B is 2 x 1: it needs 1"},
        {"output names without C",
         edited(edited("C = [[1.0, 0.0]]\n", ""), "Qy = [[100.0]]", "Q = [[1, 0], [0, 1]]") +
             "\n[names]\noutputs = [\"speed\"]\n",
         "bad.toml:15:11: outputs has 1 name, but there is no C: it needs 0"},
        {"names that are not a list", names + "states = \"ω i\"\n",
         "bad.toml:16:10: states must be an array of strings, not a string"},
        {"name that is not a string", names + "states = [\"ω\", 1]\n",
         "bad.toml:16:16: states[1] must be a string, not an integer"},
        {"empty name", names + "states = [\"ω\", \"\"]\n",
         "bad.toml:16:16: states[1] is empty: a name needs at least one character"},
        {"name with a comma", names + "outputs = [\"speed, shaft\"]\n",
         "bad.toml:16:12: outputs[0] holds a comma: names head the CSV columns and may hold no "
         "commas, double quotes or control characters"},
        {"name with a double quote", names + "inputs = [\"\\\"V\\\"\"]\n",
         "bad.toml:16:11: inputs[0] holds a double quote: names head the CSV columns and may "
         "hold no commas, double quotes or control characters"},
        {"name with a control character", names + "inputs = [\"V\\tin\"]\n",
         "bad.toml:16:11: inputs[0] holds a control character: names head the CSV columns and "
         "may hold no commas, double quotes or control characters"},
        // Characters that break the lines of what reads the CSV, that make
        // two names look alike, or that a spreadsheet runs as a formula.
        {"name with a next-line control character", names + "outputs = [\"a\\u0085b\"]\n",
         "bad.toml:16:12: outputs[0] holds a control character (U+0085): names head the CSV "
         "columns and may hold no commas, double quotes or control characters"},
        {"name with a line separator", names + "outputs = [\"a\\u2028b\"]\n",
         "bad.toml:16:12: outputs[0] holds a line separator (U+2028): a name is one line of "
         "visible text, without line or paragraph separators or invisible format characters"},
        {"name with a paragraph separator", names + "outputs = [\"a\\u2029b\"]\n",
         "bad.toml:16:12: outputs[0] holds a paragraph separator (U+2029): a name is one line of "
         "visible text, without line or paragraph separators or invisible format characters"},
        {"name with a zero-width space", names + "outputs = [\"speed\\u200B\"]\n",
         "bad.toml:16:12: outputs[0] holds an invisible format character (U+200B): a name is one "
         "line of visible text, without line or paragraph separators or invisible format "
         "characters"},
        {"name with a right-to-left override", names + "outputs = [\"\\u202Edeeps\"]\n",
         "bad.toml:16:12: outputs[0] holds an invisible format character (U+202E): a name is one "
         "line of visible text, without line or paragraph separators or invisible format "
         "characters"},
        {"name that a spreadsheet runs as a formula",
         names + "outputs = [\"=cmd|' /C calc'!A0\"]\n",
         "bad.toml:16:12: outputs[0] starts with =: a spreadsheet would read the CSV header cell "
         "as a formula; a name may not start with =, +, - or @"},
        {"name that starts with a plus", names + "outputs = [\"+1\"]\n",
         "bad.toml:16:12: outputs[0] starts with +: a spreadsheet would read the CSV header cell "
         "as a formula; a name may not start with =, +, - or @"},
        {"name that starts with a minus", names + "outputs = [\"-speed\"]\n",
         "bad.toml:16:12: outputs[0] starts with -: a spreadsheet would read the CSV header cell "
         "as a formula; a name may not start with =, +, - or @"},
        {"name that starts with an at sign", names + "outputs = [\"@SUM(1)\"]\n",
         "bad.toml:16:12: outputs[0] starts with @: a spreadsheet would read the CSV header cell "
         "as a formula; a name may not start with =, +, - or @"},
        {"two spellings of one name", names + "states = [\"\\u00E9\", \"e\\u0301\"]\n",
         "bad.toml:16:21: states[1] \"e\xcc\x81\" is the name of another column: every name "
         "must be different (compared in Unicode normalisation form NFC)"},
        {"the same name twice", names + "states = [\"ω\", \"ω\"]\n",
         "bad.toml:16:16: states[1] \"ω\" is the name of another column: every name must be "
         "different"},
        {"a name of the file equal to a default name", names + "states = [\"u1\", \"i\"]\n",
         "bad.toml:16:11: states[0] \"u1\" is the name of another column: every name must be "
         "different"},
        {"the name of the time column", names + "outputs = [\"time\"]\n",
         "bad.toml:16:12: outputs[0] \"time\" is the name of the time column: every name must be "
         "different"},
        // The estimator.
        // The run of the tracking law on the estimate, with noise: 2n
        // states, the integrator and the reference, and the inputs (u; w; v).
        {"tracking run on the estimate too large",
         edited("step = 0.01\nduration = 1.0", "step = 1e-6\nduration = 0.9") +
             "\n[tracking]\nreference = [0.2]\nintegral = true\nQi = [[1.0]]\n" +
             "\n[estimator]\nmeasured = [\"x1\"]\nQn = [[1.0, 0.0], [0.0, 1.0]]\nRn = [[0.5]]\n" +
             "noise_seed = 1\n",
         "bad.toml:20:1: the LQG run of 6 states (the plant's, the estimator's and the tracking "
         "law's): step = 1e-06 and duration = 0.9 make 899999 steps of 12 numbers (time, states, "
         "inputs, outputs): 10799988 numbers, more than the limit of 10000000"},
        {"estimator without measured", estimator,
         "bad.toml:15:1: missing key measured in [estimator]: the names of the measured "
         "states or a q x n matrix"},
        {"measured state that does not exist", measured + "[\"x3\"]\n",
         "bad.toml:18:13: measured names \"x3\", which is not a state: the states are "
         "x1, x2"},
        {"measured state twice", measured + "[\"x1\", \"x1\"]\n",
         "bad.toml:18:19: measured names the state \"x1\" twice"},
        {"measured names mixed with numbers", measured + "[\"x1\", 2]\n",
         "bad.toml:18:19: measured must be the names of states (strings) or a matrix, "
         "not a list that holds an integer"},
        {"measurement matrix of the wrong width", measured + "[[1.0, 0.0, 0.0]]\n",
         "bad.toml:18:12: measured is 1 x 3, but A is 2 x 2: a measurement matrix needs "
         "2 columns"},
        {"Rn of the wrong shape",
         edited(measured + "[\"x1\"]\n", "Rn = [[0.5]]", "Rn = [[0.5, 0.0], [0.0, 0.5]]"),
         "bad.toml:17:6: Rn is 2 x 2, but there is 1 measurement: Rn needs to be 1 x 1"},
        {"Rn not definite", edited(measured + "[\"x1\"]\n", "Rn = [[0.5]]", "Rn = [[0.0]]"),
         "bad.toml:17:6: Rn is not positive definite: its smallest eigenvalue is 0"},
        {"Qn not semi-definite",
         edited(measured + "[\"x1\"]\n", "Qn = [[1.0, 0.0], [0.0, 1.0]]",
                "Qn = [[1.0, 2.0], [2.0, 1.0]]"),
         "bad.toml:16:6: Qn is not positive semi-definite: its smallest eigenvalue is -1"},
        {"Qn not symmetric",
         edited(measured + "[\"x1\"]\n", "Qn = [[1.0, 0.0], [0.0, 1.0]]",
                "Qn = [[1.0, 0.5], [0.0, 1.0]]"),
         "bad.toml:16:6: Qn is not symmetric: Qn[0][1] = 0.5, but Qn[1][0] = 0"},
        {"Qn of the wrong shape for G", measured + "[\"x1\"]\nG = [[1.0], [0.0]]\n",
         "bad.toml:16:6: Qn is 2 x 2, but G is 2 x 1: Qn needs to be 1 x 1"},
        {"G of the wrong height", measured + "[\"x1\"]\nG = [[1.0, 0.0]]\n",
         "bad.toml:19:5: G is 1 x 2, but A is 2 x 2: G needs 2 rows"},
        {"Nn of the wrong shape", measured + "[\"x1\"]\nNn = [[0.1, 0.1]]\n",
         "bad.toml:19:6: Nn is 1 x 2, but G is the identity, 2 x 2, and there is 1 "
         "measurement: Nn needs to be 2 x 1"},
        {"joint covariance not semi-definite", measured + "[\"x1\"]\nNn = [[1.0], [0.0]]\n",
         "bad.toml:19:6: the joint covariance [[Qn, Nn], [Nn^T, Rn]] is not positive "
         "semi-definite: its smallest eigenvalue is -0.280776"},
        {"estimator x0 of the wrong length", measured + "[\"x1\"]\nx0 = [1.0]\n",
         "bad.toml:19:6: x0 has 1 number, but A is 2 x 2: the estimator's x0 needs 2"},
        {"negative noise seed", measured + "[\"x1\"]\nnoise_seed = -1\n",
         "bad.toml:19:14: noise_seed must be an integer from 0 on, not a negative one"},
        {"noise seed that is not an integer", measured + "[\"x1\"]\nnoise_seed = 1.5\n",
         "bad.toml:19:14: noise_seed must be an integer from 0 on, not a floating-point "
         "number"},
        {"unknown key in [estimator]", measured + "[\"x1\"]\nRm = [[1.0]]\n",
         "bad.toml:19:1: unknown key \"Rm\" in [estimator]; expected measured, G, Qn, "
         "Rn, Nn, x0 or noise_seed"},
        {"measurement names without [estimator]", names + "measurements = [\"speed\"]\n",
         "bad.toml:16:16: measurements names the measurements of an estimator, but the file has "
         "no [estimator]: give [estimator], or remove measurements"},
        {"too many measurement names for the measured states",
         measured + "[\"x1\"]\n\n[names]\nmeasurements = [\"a\", \"b\"]\n",
         "bad.toml:21:16: measurements has 2 names, but measured names 1 state: it needs 1"},
        {"too few measurement names for the measurement matrix",
         edited(measured + "[[1.0, 0.0], [0.0, 1.0]]\n", "Rn = [[0.5]]",
                "Rn = [[0.5, 0.0], [0.0, 0.5]]") +
             "\n[names]\nmeasurements = [\"a\"]\n",
         "bad.toml:21:16: measurements has 1 name, but measured is 2 x 2: it needs 2"},
        {"measurement name that a spreadsheet runs as a formula", twoMeasured + "[\"a\", \"@b\"]\n",
         "bad.toml:21:22: measurements[1] starts with @: a name may not start with =, +, - or @, "
         "which a spreadsheet reads as a formula"},
        {"measurement name with a comma", twoMeasured + "[\"a\", \"b, c\"]\n",
         "bad.toml:21:22: measurements[1] holds a comma: the report joins the measurements' "
         "names with commas, and a name may hold no commas, double quotes or control "
         "characters"},
        {"two spellings of one measurement name", twoMeasured + "[\"\\u00E9\", \"e\\u0301\"]\n",
         "bad.toml:21:27: measurements[1] \"e\xcc\x81\" is the name of another measurement: every "
         "name must be different (compared in Unicode normalisation form NFC)"},
        {"the same measurement name twice", twoMeasured + "[\"θ\", \"θ\"]\n",
         "bad.toml:21:22: measurements[1] \"θ\" is the name of another measurement: every name "
         "must be different"},
        // The columns the program makes: the estimates, and the tracking
        // run's integrators and references; the clash is at the file's name.
        {"estimate named like another column",
         validPlant + "\n[names]\nstates = [\"a\", \"b\"]\noutputs = [\"a_hat\"]\n" + estimatorOfB,
         "bad.toml:17:12: outputs[0] \"a_hat\" is the name of the estimate column of the state "
         "\"a\": every name must be different"},
        {"estimate named like another column in NFC",
         validPlant + "\n[names]\nstates = [\"\\u00E9\", \"b\"]\noutputs = [\"e\\u0301_hat\"]\n" +
             estimatorOfB,
         "bad.toml:17:12: outputs[0] \"e\xcc\x81_hat\" is the name of the estimate column of the "
         "state \"\xc3\xa9\": every name must be different (compared in Unicode normalisation "
         "form NFC)"},
        {"estimate of a default state named like an output",
         validPlant + "\n[names]\noutputs = [\"x1_hat\"]\n" +
             edited(estimatorOfB, "[\"b\"]", "[\"x2\"]"),
         "bad.toml:16:12: outputs[0] \"x1_hat\" is the name of the estimate column of the state "
         "\"x1\": every name must be different"},
        {"state named like an integrator column in NFC",
         reference +
             "integral = true\nQi = [[1.0]]\n\n[names]\nstates = [\"xi(\\u00E9)\", \"b\"]\n" +
             "outputs = [\"e\\u0301\"]\n",
         "bad.toml:21:11: states[0] \"xi(\xc3\xa9)\" is the name of the integrator column of the "
         "output \"e\xcc\x81\": every name must be different (compared in Unicode normalisation "
         "form NFC)"},
        {"state named like a reference column",
         reference + "\n[names]\nstates = [\"r(speed)\", \"b\"]\noutputs = [\"speed\"]\n",
         "bad.toml:19:11: states[0] \"r(speed)\" is the name of the reference column of the "
         "output \"speed\": every name must be different"},
        {"input named like the reference column of a default output",
         reference + "\n[names]\ninputs = [\"r(y1)\"]\n",
         "bad.toml:19:11: inputs[0] \"r(y1)\" is the name of the reference column of the output "
         "\"y1\": every name must be different"},
    };
}

}  // namespace lqr::test
