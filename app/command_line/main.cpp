// aircraft_lqr: designs the linear-quadratic regulator of an aircraft's
// longitudinal motion and checks it by simulating the closed loop.
//
// The model (feet, seconds, radians; trim speed 830 ft/s) has the states
// u (forward speed), w (vertical speed), theta (pitch angle) and q (pitch
// rate), the input delta_e (elevator) and the output gamma = theta - w/830
// (flight-path angle). Without arguments the program reads nothing; it writes
// the eigen report of the Riccati design, P and the gain F, and the 30 s
// response from a pitch disturbance of -0.01 rad to standard output
// (app/built_in/built_in_report.hpp), every write checked (app/command_line/output_target.hpp).
//
// With arguments it designs and simulates the plant of a design file, with a
// choice of formats and an output file. Both ways go through the command line
// (app/command_line/command_line.hpp).
//
// The design is verified before anything is written (design/regulator.hpp):
// a design that fails its check ends the run with the reason on standard
// error and exit status 1, and nothing on standard output.
#include <iostream>

#include "app/command_line/command_line.hpp"
#include "app/command_line/output_target.hpp"

int main(int argc, char** argv)
{
    lqr::app::reserveStandardDescriptors();
    return lqr::app::runCommandLine(argc, argv, std::cerr);
}
