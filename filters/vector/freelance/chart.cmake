# The chart renderer and plots of the Freelance reader: a static library that the reader's module links.
vistrel_static(vistrel_freelance_chart
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/chart.cpp ${CMAKE_CURRENT_LIST_DIR}/chart_layout.cpp
            ${CMAKE_CURRENT_LIST_DIR}/chart_plots.cpp
    LINKS vistrel_vector_writer)
