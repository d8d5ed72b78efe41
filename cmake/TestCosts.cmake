# CTest runs the tests of a fresh build tree in the order they are listed
# until it has timed them once (Testing/Temporary/CTestCostData.txt); given a
# COST it starts the costliest first, so that the tests that run side by side
# end together instead of a long one starting last. The costs below are the
# seconds the slowest cases took in the normal build; the other builds run
# them in the same order. A case that is not listed costs nothing and one that no
# longer exists is passed over, so the list only orders the tests.
set(bench_test_costs
  "StoreFaults.AStoreHeldByAnotherWriterIsWaitedForAWhileThenReported" 30
  "SecondsTimerPrograms.CallThePassSubroutineOncePerPass" 18
  "LoopCallCounts.LoopDosSingleStoresJSixTimesAndLooks15TimesAPass" 13
  "SuiteEndToEnd.RepeatFiveShowsTheStatistics" 13
  "ReportPage.ScreenshotsAreNotBlankDoNotScrollSidewaysAndFollowTheColourScheme" 12
  "Callgrind.EveryPassCallsItsSubroutines" 8
  "ReportPage.MarkupInAResultsFileIsShownAsTextAndRunsNothing" 6
  "ReportPage.TheConsoleShowsNoError" 5
  "SuiteCommand.AMisbehavingProgramIsReportedAsFailed" 4
  "ReportPage.TheDomHoldsTheContextAndEveryProgramsRowAndPlot" 4
  "LoopDosClockCallgrind.CallsThePassFunction18000001Times" 4
  "SuiteWindowed.AWindowThatDrawsAWrongReportOrNothingOrTheRunTimeErrorFails" 4
  "SuiteWindowed.UnderAWindowManagerTheWindowsAreFoundInTheirFramesAndClicked" 3
  "ConfigureOptions.WithoutX11TheWindowedProgramsAreLeftOut" 3
  "LoopDosSingleControlKeys.EachCollectedCharacterTakesOneCellAndIsTakenBackExactly" 3
  "WindowedProgramUnderAWindowManager.EachClientAreaStandsAtItsStoredPlace" 3
  "SuiteEndToEnd.AllElevenRealProgramsPassTheirChecks" 3
  "SuiteDisplays.AServerThatHangsFailsOrCannotClickSkipsTheWindowedProgramsWithTheReason" 2
  "Terminal.TypedReplyIsEchoedAndEdited" 2
  "SuiteResultsFile.EveryRunsExitCodeIsListedAndAFailedProgramsFiguresAreNull" 2
  "SuiteWindowed.TheThreeProgramsRunOnTheDisplayWithTheirValuesCheckedAndJoinTheExports" 2
  "LoopDosSingleCourse.PrintsTheElapsedSecondsOfEachTickCase" 2
)

# The script that bench_add_test has CTest run in each folder of tests after
# its cases are read; tests that are not GoogleTest cases are given their
# COST where they are added.
set(BENCH_TEST_COSTS_SCRIPT "${PROJECT_BINARY_DIR}/bench_test_costs.cmake")
set(costs_text "")
list(LENGTH bench_test_costs count)
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(index RANGE 0 ${last} 2)
    math(EXPR next "${index} + 1")
    list(GET bench_test_costs ${index} test)
    list(GET bench_test_costs ${next} cost)
    string(APPEND costs_text "set_tests_properties([==[${test}]==] PROPERTIES COST ${cost})\n")
  endforeach()
endif()
file(CONFIGURE OUTPUT "${BENCH_TEST_COSTS_SCRIPT}" CONTENT "${costs_text}" @ONLY)
