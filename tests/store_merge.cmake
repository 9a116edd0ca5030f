# Merging Kelpo's data and variables with a version another program wrote.
kelpo_test(tst_merge LABEL unit SOURCES tst_merge.cpp LIBS kelpo_store)
