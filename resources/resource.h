// Every dialog, control and resource identifier of Sorvane, shared by the code
// and the resource script.
#pragma once

#define IDD_MAIN 100

#define IDC_OPEN 101
#define IDC_COOK 102
#define IDC_SOURCE 103
#define IDC_RESULT 104
#define IDC_ABOUT 105
#define IDC_VERSION 106
#define IDC_CREDIT 107
#define IDC_SAVE 117
#define IDC_SOURCE_LABEL 118
#define IDC_RESULT_LABEL 119
#define IDC_INSIDE 120
#define IDC_PRINT 1000

// "AbortDlg", the window shown while a print runs; known by its name.
#define IDC_PRINTING_TEXT 117
#define IDC_PRINTING_CANCEL 118

#define IDD_ABOUT 108

#define IDC_ABOUT_OK 109
#define IDC_ABOUT_ICON 111
#define IDC_ABOUT_TITLE 112
#define IDC_ABOUT_CONTACT 113
#define IDC_ABOUT_COPYRIGHT 114
#define IDC_ABOUT_VISIT 115
#define IDC_ABOUT_LINK 116
