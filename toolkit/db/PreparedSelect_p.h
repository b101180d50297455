#pragma once
// Private to the data layer: a dataset's prepared select, the layout of the rows it returns,
// and the statements prepared for reads by key in its order (one for each text asked for,
// kept while the dataset is open). Only this class writes which statements they are; the
// dataset core binds and opens them.
//
// The layout outlives a close: the next open of the same dataset knows its columns before its
// select is prepared again.

#include <QString>
#include <map>
#include <memory>
#include <utility>

#include "toolkit/db/MessageLayout_p.h"
#include "toolkit/db/Prepared_p.h"

class PreparedSelect {
 public:
  bool IsPrepared() const { return static_cast<bool>(select_); }
  // The select itself, to bind and open; only while prepared.
  fb::Prepared& Statement() const { return *select_; }
  const fb::Layout& Layout() const { return layout_; }

  void Prepare(Firebird::IAttachment* attachment, Firebird::ITransaction* handle,
               const QString& sql) {
    select_ = std::make_unique<fb::Prepared>(attachment, handle, sql);
  }
  // The rows are laid out as the select prepared last returns them.
  void TakeLayout() { layout_ = select_->Output(); }

  // The statement prepared for this text, nullptr when there is none yet.
  fb::Prepared* KeyedStatement(const QString& sql) const {
    const auto it = keyed_.find(sql);
    return it == keyed_.end() ? nullptr : it->second.get();
  }
  fb::Prepared& AddKeyedStatement(const QString& sql, std::unique_ptr<fb::Prepared> statement) {
    return *keyed_.emplace(sql, std::move(statement)).first->second;
  }

  // The dataset closes: its statements go, the layout stays.
  void Drop() noexcept {
    keyed_.clear();
    select_.reset();
  }

 private:
  std::unique_ptr<fb::Prepared> select_;
  fb::Layout layout_;
  std::map<QString, std::unique_ptr<fb::Prepared>> keyed_;
};
