/*
 * Hands the process arguments to Program::Main and returns its result as the exit code.
 */
#include "server/Program.hpp"

int main(int argc, char** argv) {
    return Lumiqhost::Program::Main(argc, argv);
}
