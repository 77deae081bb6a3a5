// Every fixed text the program writes, each one line of output unless it
// holds an inner line break.
#ifndef SHIFTDIV_MESSAGES_H
#define SHIFTDIV_MESSAGES_H

namespace shiftdiv::text {

constexpr const char* Separator = "---------------------------";

constexpr const char* Banner_Contacts[] = {
    "Maintainers: the shiftdiv team",
    "E-mail: shiftdiv@example.org",
    "Chat: 000-0000-0000",
};
constexpr const char* Program_Function = "Program Function:";
constexpr const char* Function_Lines[] = {
    "The operation of converting simple multiplication or division to shift "
    "operation and addition,",
    "you can select the maximum number of combinations or control the "
    "precision",
};

constexpr const char* Mode_Prompt =
    "Please select the mode,\n 1 is multiplication mode, and 2 is division "
    "mode";
constexpr const char* Run_Mode_Prompt =
    "Please select the run mode,\n 1 is Max Combination Number mode, and 2 is "
    "Precision mode";
constexpr const char* Parameters_Error =
    "Illegal input, please enter the correct parameters!";
constexpr const char* Multiplication_Max_Com_Prompt =
    "Please enter Max_Com(2~10):";
constexpr const char* Division_Max_Com_Prompt = "Please enter Max_Com(2~8):";
constexpr const char* Max_Com_Error =
    "Illegal input, please enter the correct Max_Com!";
constexpr const char* Precision_Prompt = "Please enter Precision Value(0~0.1):";
constexpr const char* Precision_Error =
    "Illegal input, please enter the correct Precision Value!";
constexpr const char* Divisor_Prompt = "Please enter the divisor(2~1024):";
constexpr const char* Divisor_Error =
    "Illegal input, please enter the correct divisor!";

constexpr const char* Multiplication_Mode =
    "The current mode is multiplication";
constexpr const char* Division_Mode = "The current mode is division";
constexpr const char* Max_Com_Run_Mode =
    "The current run mode is Max Combination Number";
constexpr const char* Precision_Run_Mode = "The current run mode is Precision";

constexpr const char* Restart_Question =
    "Restart? Yes or Y? Any other input will be considered as No!";
constexpr const char* Restart_Answers[] = {"Yes", "Y"};

// Pieces of the conversion report.
constexpr const char* Report_Heading = "The conversion results are as follows";
constexpr const char* Quotient_Prefix = "x / ";
constexpr const char* Quotient_Equals = " = ";
constexpr const char* Quotient_Tail = " * x;    Can be replaced by:";
constexpr const char* First_Term = " x>>";
constexpr const char* Added_Term = " + x>>";
constexpr const char* Subtracted_Term = " - x>>";
constexpr const char* Equivalent_Heading = "This expression is equivalent to:";
constexpr const char* Equivalent_Tail = " * x;";

}  // namespace shiftdiv::text

#endif  // SHIFTDIV_MESSAGES_H
