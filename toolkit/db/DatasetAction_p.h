#pragma once
// Private to the data layer: a dataset's public actions and the connection under them. Each
// action that reads or writes through the connection makes a DatasetAction first; when it
// fails, its handler makes a RetryAfterLoss, which connects again when the connection was lost
// (every open dataset put back as it stood) so that the action runs once more and the user's
// first action after a server restart works. Only the outermost action of a thread does so:
// one nested in another (a post while a move settles an edit) never replaces the connection
// under its caller's feet; the loss goes up to the outermost one. Owns nothing.

class Dataset;

class DatasetAction {
 public:
  // Connects again first when an earlier action found the connection lost (outermost only),
  // and notes how the dataset stands, for a retry to put it back so.
  explicit DatasetAction(Dataset& dataset);
  ~DatasetAction();
  DatasetAction(const DatasetAction&) = delete;
  DatasetAction& operator=(const DatasetAction&) = delete;
};

// Made only in a handler of the action's error: throws that error again unless the action
// was the outermost one, ran for the first time, and found its connection lost, which is back
// now; raises the new connection's error while the server is still away.
class RetryAfterLoss {
 public:
  explicit RetryAfterLoss(Dataset& dataset);
  ~RetryAfterLoss();
  RetryAfterLoss(const RetryAfterLoss&) = delete;
  RetryAfterLoss& operator=(const RetryAfterLoss&) = delete;
};
