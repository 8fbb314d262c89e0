// Every page state as --render-pages pictures it, from the sample state, with
// a look at each: what the tests that hold every state to a rule share.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "wizard/page_renderer.h"
#include "wizard/wizard_state.h"

struct EveryPageState {
  QStringList pictures;  // the files written; empty with `error` when the run failed
  QStringList layout;    // what FindLayoutProblems found
  QString error;
};

// Pictures every page and state into a folder that is gone afterwards,
// calling `look` on each picture's page as it is taken.
inline EveryPageState PictureEveryPageState(const PictureSeen& look) {
  EveryPageState run;
  QTemporaryDir dir;
  if (!dir.isValid()) {
    run.error = QStringLiteral("no temporary folder");
    return run;
  }
  WizardState state;
  MakePageStyle(state);
  FillSampleState(state);
  run.pictures =
      RenderPages(state, dir.path(), &run.error, &run.layout, DefaultPageRenderStates(), look);
  return run;
}
