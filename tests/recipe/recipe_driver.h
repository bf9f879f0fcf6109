/* What recipe_driver's exit status adds to DeleteAfterExit's results: with
   fall-back, where the result leaves the file to DeleteAtReboot, this and
   DeleteAtReboot's result. */
#define FALL_BACK_STATUS 10
