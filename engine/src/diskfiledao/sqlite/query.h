#pragma once
// A statement that returns rows, read through an input iterator:
//     for (query::iterator it = q.begin(); it != q.end(); ++it)
//         long long id = (*it).get<long long>(0);
// - begin() steps once; each increment steps again. A step that answers
//   neither a row (100) nor done (101) throws database_error with the
//   connection's message and the step's code, so a failure never looks like
//   the end of the rows. An iterator whose statement is done equals end().
// - rows::get(column, T) reads the current row: int, double, long long,
//   const char* text and const void* blob (owned by SQLite until the next
//   step; a blob's length is column_bytes), std::string (a copy, empty for
//   NULL), null_type (nothing).
// See statement for preparation, binding and finishing.

#include "diskfiledao/sqlite/statement.h"

#include <iterator>
#include <string>

namespace qx {
namespace diskfiledao {
namespace sqlite {

class query : public statement {
  public:
    class rows {
      public:
        class getstream {
          public:
            getstream(rows* row, int column) : m_row(row), m_column(column) {}
            template <class T> getstream& operator>>(T& value)
            {
                value = m_row->get(m_column++, T());
                return *this;
            }

          private:
            rows* m_row;
            int m_column;
        };

        explicit rows(sqlite3_stmt* stmt) : m_stmt(stmt) {}

        int data_count() const;
        int column_type(int column) const;
        int column_bytes(int column) const;

        int get(int column, int) const;
        double get(int column, double) const;
        long long get(int column, long long) const;
        const char* get(int column, const char*) const;
        const void* get(int column, const void*) const;
        std::string get(int column, std::string) const;
        null_type get(int column, null_type) const;

        template <class T> T get(int column) const { return get(column, T()); }

        getstream getter(int column = 0) { return getstream(this, column); }

      private:
        sqlite3_stmt* m_stmt;
    };

    class query_iterator {
      public:
        typedef std::input_iterator_tag iterator_category;
        typedef rows value_type;
        typedef std::ptrdiff_t difference_type;
        typedef rows* pointer;
        typedef rows reference;

        query_iterator();
        explicit query_iterator(query* q);

        bool operator==(const query_iterator& other) const { return m_rc == other.m_rc; }
        bool operator!=(const query_iterator& other) const { return !(*this == other); }
        query_iterator& operator++();
        rows operator*() const;

      private:
        void take(int rc);

        query* m_query;
        int m_rc;
    };
    typedef query_iterator iterator;

    query(database& db, const char* sql = nullptr);
    ~query() override;

    int column_count() const;
    const char* column_name(int column) const;
    const char* column_decltype(int column) const;

    iterator begin();
    iterator end();

  private:
    friend class query_iterator;
};

} // namespace sqlite
} // namespace diskfiledao
} // namespace qx
