# The signals to end the program, caught for the event loop.
kelpo_test(tst_exitsignals LABEL unit SOURCES tst_exitsignals.cpp LIBS kelpo_appcore)
