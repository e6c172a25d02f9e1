/*
 * Program entry: hands the arguments to runEngine and returns its result.
 */
#include "app/startup.h"

int main(int argc, char** argv) {
    return vantrel::runEngine(argc, argv);
}
